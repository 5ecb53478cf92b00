#include "inputs/InputListView.h"

#include "inputs/InputList.h"

#include <QHeaderView>

using namespace Qt::StringLiterals;

InputListView::InputListView(QWidget *parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSortingEnabled(false);
    // Rows of one height let the view lay out 100,000 paths without measuring each.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
    // Long paths are cut at the column edge until the user drags the divider out.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    setToolTip(u"Drag and drop files here. Double-click item to remove it. Move bar to right "
               "and out of window to reveal full names."_s);
}

void InputListView::setInputList(InputList *list)
{
    m_list = list;
    setModel(list);
}

int InputListView::currentPosition() const
{
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() + 1 : 0;
}
