/*
 * Pressling's skin: a Qt style sheet for the main window. Calm slate and
 * teal, one warm accent on the progress bar, rounded corners, and the
 * window's own fonts left as they are.
 */

QWidget#mainWindow {
    background-color: #eef2f3;
}

QPushButton {
    color: #1d2b36;
    background-color: #ffffff;
    border: 1px solid #b4c4c8;
    border-radius: 5px;
    padding: 0px 8px;
}

QPushButton:hover {
    background-color: #e4f0f0;
    border-color: #2a7375;
}

QPushButton:pressed {
    background-color: #cde4e4;
}

QPushButton#startButton {
    color: #ffffff;
    background-color: #2a7375;
    border-color: #21605f;
}

QPushButton#startButton:hover {
    background-color: #32878a;
}

QPushButton#startButton:pressed {
    background-color: #21605f;
}

QGroupBox#outputFolderBox {
    color: #2a7375;
    background-color: #f7f9fa;
    border: 1px solid #c9d5d8;
    border-radius: 6px;
    margin-top: 7px;
}

QGroupBox#outputFolderBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 10px;
    padding: 0px 4px;
    background-color: #eef2f3;
}

QLineEdit {
    color: #1d2b36;
    background-color: #ffffff;
    border: 1px solid #b4c4c8;
    border-radius: 4px;
    padding: 0px 4px;
    selection-background-color: #2a7375;
    selection-color: #ffffff;
}

QLineEdit:focus {
    border-color: #2a7375;
}

QTreeView#inputListView {
    color: #1d2b36;
    background-color: #ffffff;
    border: 1px solid #b4c4c8;
    border-radius: 4px;
    selection-background-color: #2a7375;
    selection-color: #ffffff;
}

/* The header beyond its column too, or a dark palette shows through. */
QTreeView#inputListView QHeaderView {
    background-color: #e2eaec;
    border: none;
    border-bottom: 1px solid #c9d5d8;
}

QTreeView#inputListView QHeaderView::section {
    color: #2a4a55;
    background-color: #e2eaec;
    border: none;
    border-bottom: 1px solid #c9d5d8;
    border-right: 1px solid #c9d5d8;
    padding: 1px 6px;
}

QProgressBar#progressBar {
    background-color: #ffffff;
    border: 1px solid #b4c4c8;
    border-radius: 5px;
}

QProgressBar#progressBar::chunk {
    background-color: #f08c28;
    border-radius: 4px;
}

/*
 * Keyboard focus: a warm ring two pixels wide on every control that takes
 * it, so the control that Return, Enter or Space will press is found at a
 * glance. The padding gives back the pixel the wider border takes; the ring
 * stands in for the desktop's dotted focus box inside the button.
 */
QPushButton:focus,
QPushButton#startButton:focus {
    border: 2px solid #f08c28;
    padding: 0px 7px;
    outline: none;
}

QLineEdit:focus {
    border: 2px solid #f08c28;
    padding: 0px 3px;
}

QTreeView#inputListView:focus {
    border: 2px solid #f08c28;
}

QToolTip {
    color: #1d2b36;
    background-color: #fdfbf2;
    border: 1px solid #c9c2a4;
}
