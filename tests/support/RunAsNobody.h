#pragma once

// Root may read and run any file, so a test of what a user may not do proves
// nothing when the suite runs as root. There this runs the current test again
// in a child process as the user "nobody", makes the child's outcome this
// test's, and returns true: the caller then returns at once. For anyone else
// it returns false and the test goes on as it is.
//
//     if (rerunAsNobody())
//         return;
bool rerunAsNobody();
