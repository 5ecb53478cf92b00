#include "convert/ScriptRasteriserOptions.h"

#include <QtGlobal>

std::chrono::milliseconds ScriptRasteriserOptions::defaultBound()
{
    using namespace std::chrono_literals;
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("EPS2JPG_TIMEOUT", &ok);
    const std::chrono::seconds scriptLimit =
        ok && seconds > 0 ? std::chrono::seconds(seconds) : 120s;
    return scriptLimit + 30s;
}
