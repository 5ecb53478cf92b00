// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QTreeView>

class InputList;

// The input list shown as a single-column report. It never sorts, so the rows
// keep the order in which they were added. It takes drops of local files and
// folders, and passes the Delete key and left double-clicks on as requests to
// remove the highlighted row; it never starts a drag itself.
class InputListView : public QTreeView
{
    Q_OBJECT

public:
    explicit InputListView(QWidget *parent = nullptr);

    // The list the view shows: through `shown` when given, a model over the
    // list with the same rows that adds to what they show.
    void setInputList(InputList *list, QAbstractItemModel *shown = nullptr);
    InputList *inputList() const { return m_list; }

    // 1-based position of the highlighted row, 0 when none is highlighted
    // (Qt's current row may be there without being highlighted).
    int currentPosition() const;

Q_SIGNALS:
    // Delete (with any modifier) or a left double-click anywhere in the list.
    void removeCurrentRowRequested();
    // Local files and folders dropped on the list, in the drag source's order.
    void pathsDropped(const QStringList &paths);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showAddedRow();

    InputList *m_list = nullptr;
    int m_rowToShow = -1; // the last row added since the list was last scrolled to it
};
