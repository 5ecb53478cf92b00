// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/InputListView.h"

#include "inputs/DropHandler.h"
#include "inputs/InputList.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QTimer>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Dragging the divider out is the only way to read a long path, and the
// usual grip of a few pixels inside the single column is hard to hit.
class WideGripStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_HeaderGripMargin)
            return 7; // the grip takes this less one pixel inside the column
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

InputListView::InputListView(QWidget *parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSortingEnabled(false);
    // Rows of one height let the view lay out 100,000 paths without measuring each.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A long path loses its middle to an ellipsis, keeping the folder it
    // starts in and its file name, until the user drags the divider out.
    setTextElideMode(Qt::ElideMiddle);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // The header beyond its column wears the column's face, not the window's
    // background, which would show as a block of another colour.
    QPalette headerPalette = header()->palette();
    headerPalette.setColor(QPalette::Window, headerPalette.color(QPalette::Button));
    header()->setPalette(headerPalette);
    auto *gripStyle = new WideGripStyle;
    gripStyle->setParent(header());
    header()->setStyle(gripStyle);
    setToolTip(u"Drag and drop files here. Double-click item to remove it. Move bar to right "
               "and out of window to reveal full names."_s);
}

void InputListView::setInputList(InputList *list, QAbstractItemModel *shown)
{
    m_list = list;
    setModel(shown ? shown : list);
    // Rows added by any means (dialog, folder, drop, samples) are shown: the
    // user sees the last of them arrive. A folder scan adds its rows in many
    // batches, so the scroll waits for the event loop and happens once.
    connect(list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int, int last) {
                const bool pending = m_rowToShow >= 0;
                m_rowToShow = last;
                if (!pending)
                    QTimer::singleShot(0, this, &InputListView::showAddedRow);
            });
}

void InputListView::showAddedRow()
{
    const int row = std::exchange(m_rowToShow, -1);
    if (model() && row < model()->rowCount())
        scrollTo(model()->index(row, 0));
}

int InputListView::currentPosition() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() && selectionModel()->isSelected(index) ? index.row() + 1 : 0;
}

void InputListView::keyPressEvent(QKeyEvent *event)
{
    // Shift and Ctrl make no difference; Backspace is not Delete.
    if (event->key() == Qt::Key_Delete) {
        event->accept();
        Q_EMIT removeCurrentRowRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void InputListView::mousePressEvent(QMouseEvent *event)
{
    // A left press on the empty space below the rows keeps the highlight:
    // it is the first half of the double-click that removes that row.
    if (event->button() == Qt::LeftButton && !indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void InputListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Where a left double-click landed does not matter: the highlighted row
    // goes, also after a double-click on the empty space below the rows. The
    // right and middle buttons remove nothing.
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT removeCurrentRowRequested();
}

namespace {

// Only drags that carry local files can be dropped; anything else shows the
// no-drop pointer. The files are copied into the list, never moved.
void acceptFiles(QDropEvent *event)
{
    if (!event->mimeData() || DropHandler::droppedPaths(*event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    event->accept();
}

} // namespace

void InputListView::dragEnterEvent(QDragEnterEvent *event)
{
    acceptFiles(event);
}

void InputListView::dragMoveEvent(QDragMoveEvent *event)
{
    acceptFiles(event);
}

void InputListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void InputListView::dropEvent(QDropEvent *event)
{
    acceptFiles(event);
    if (event->isAccepted())
        Q_EMIT pathsDropped(DropHandler::droppedPaths(*event->mimeData()));
}
