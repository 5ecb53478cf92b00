/*
 * Pressling's skin: a Qt style sheet for the main window. Calm slate and
 * teal, one warm accent on the progress bar, rounded corners, and the
 * window's own fonts left as they are. The sheet is on the whole program and
 * the boxes are the window's children, so the rules for buttons and text
 * fields name their parents: the boxes and file dialogs keep the desktop's
 * palette, dark or light.
 */

QWidget#mainWindow {
    background-color: #eef2f3;
}

QWidget#mainWindow > QPushButton,
QGroupBox#outputFolderBox > QPushButton {
    color: #1d2b36;
    background-color: #ffffff;
    border: 1px solid #b4c4c8;
    border-radius: 5px;
    padding: 0px 8px;
}

QWidget#mainWindow > QPushButton:hover,
QGroupBox#outputFolderBox > QPushButton:hover {
    background-color: #e4f0f0;
    border-color: #2a7375;
}

QWidget#mainWindow > QPushButton:pressed,
QGroupBox#outputFolderBox > QPushButton:pressed {
    background-color: #cde4e4;
}

QWidget#mainWindow > QPushButton#startButton {
    color: #ffffff;
    background-color: #2a7375;
    border-color: #21605f;
}

QWidget#mainWindow > QPushButton#startButton:hover {
    background-color: #32878a;
}

QWidget#mainWindow > QPushButton#startButton:pressed {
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

QGroupBox#outputFolderBox > QLineEdit {
    color: #1d2b36;
    background-color: #ffffff;
    border: 1px solid #b4c4c8;
    border-radius: 4px;
    padding: 0px 4px;
    selection-background-color: #2a7375;
    selection-color: #ffffff;
}

QGroupBox#outputFolderBox > QLineEdit:focus {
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
QWidget#mainWindow > QPushButton:focus,
QGroupBox#outputFolderBox > QPushButton:focus,
QWidget#mainWindow > QPushButton#startButton:focus {
    border: 2px solid #f08c28;
    padding: 0px 7px;
    outline: none;
}

QGroupBox#outputFolderBox > QLineEdit:focus {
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
