#pragma once

#include <QTreeView>

class InputList;

// ListView1: the input list shown as a single-column report. It never sorts,
// so the rows keep the order in which they were added.
class InputListView : public QTreeView
{
    Q_OBJECT

public:
    explicit InputListView(QWidget *parent = nullptr);

    void setInputList(InputList *list);
    InputList *inputList() const { return m_list; }

    // 1-based position of the current row, 0 when there is none.
    int currentPosition() const;

private:
    InputList *m_list = nullptr;
};
