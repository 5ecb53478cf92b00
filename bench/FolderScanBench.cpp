// SPDX-License-Identifier: GPL-3.0-or-later
// Times the add-folder command and a drop of the same folder on a tree of
// many small files, with the list shown in a real view, and reports how long
// the window went at most without handling its events.
//
//   folder_scan_bench <work folder> [number of files]

#include "app/InputListView.h"
#include "inputs/AddFolderCommand.h"
#include "inputs/DropHandler.h"
#include "inputs/InputList.h"
#include "platform/CommandWindow.h"
#include "platform/Dialogs.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

class ScriptedDialogs : public Dialogs
{
public:
    QString extension, folder;

    QCoro::Task<Answer> messageBox(QString text, BoxStyle, QString) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        co_return Answer::Ok;
    }
    // Copies: QCoro moves from a plain member named in co_return.
    QCoro::Task<QString> inputBox(QString, QString, QString) override
    {
        co_return QString(extension);
    }
    QCoro::Task<QStringList> openFiles(QString, QString) override { co_return {}; }
    QCoro::Task<QString> browseForFolder(QString) override { co_return QString(folder); }
};

class QuietWindow : public CommandWindow
{
public:
    QString outputFolderText() const override { return QString(); }
    void setProgress(double) override {}
    int mousePointer() const override { return m_pointer; }
    void setMousePointer(int state) override { m_pointer = state; }
    void setScreenPointer(int) override {}

private:
    int m_pointer = DefaultPointer;
};

// 10 folders of 10 subfolders each, the files spread evenly over the 100
// subfolders, a few at each upper level too.
int buildTree(const QString &root, int files)
{
    int made = 0;
    const auto write = [&](const QString &path) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write("%!PS\n") == 5)
            ++made;
    };
    const int perLeaf = files / 100;
    for (int top = 0; top < 10; ++top) {
        for (int sub = 0; sub < 10; ++sub) {
            const QString folder = u"%1/top%2/sub%3"_s.arg(root).arg(top).arg(sub);
            QDir().mkpath(folder);
            for (int i = 0; i < perLeaf; ++i)
                write(u"%1/fig%2.eps"_s.arg(folder).arg(i, 6, 10, QChar(u'0')));
        }
    }
    for (int i = made; i < files; ++i)
        write(u"%1/top%2/extra%3.eps"_s.arg(root).arg(i % 10).arg(i));
    return made;
}

// The same number of files in one folder: the longest single listing.
int buildFlat(const QString &root, int files)
{
    QDir().mkpath(root);
    int made = 0;
    for (int i = 0; i < files; ++i) {
        QFile file(u"%1/fig%2.eps"_s.arg(root).arg(i, 6, 10, QChar(u'0')));
        if (file.open(QIODevice::WriteOnly) && file.write("%!PS\n") == 5)
            ++made;
    }
    return made;
}

struct Figures
{
    qint64 milliseconds = 0;
    qint64 longestStall = 0;
    int rows = 0;
};

// Runs a command to its end while a 1 ms timer notes the longest time the
// event loop went without turning.
template <typename Start> Figures measure(InputList &list, Start start)
{
    list.clear();
    QElapsedTimer sinceTick, total;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longest = std::max(longest, sinceTick.restart()); });
    ticker.start();
    sinceTick.start();
    total.start();
    QCoro::waitFor(start());
    Figures figures;
    figures.milliseconds = total.elapsed();
    longest = std::max(longest, sinceTick.elapsed());
    figures.longestStall = longest;
    figures.rows = list.count();
    return figures;
}

void report(const char *what, const Figures &f)
{
    std::printf("%-26s %8lld ms  %7d rows  longest time without events %5lld ms\n", what,
                static_cast<long long>(f.milliseconds), f.rows,
                static_cast<long long>(f.longestStall));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: folder_scan_bench <work folder> [number of files]\n");
        return 2;
    }
    const QString root = QDir(args.at(1)).absoluteFilePath(u"tree"_s);
    const QString flat = QDir(args.at(1)).absoluteFilePath(u"flat"_s);
    const int files = args.size() > 2 ? args.at(2).toInt() : 100000;

    QElapsedTimer clock;
    clock.start();
    if (!QDir(root).exists()) {
        const int made = buildTree(root, files);
        std::printf("%-26s %8lld ms  %7d files\n", "building the tree",
                    static_cast<long long>(clock.elapsed()), made);
        clock.restart();
        const int flatMade = buildFlat(flat, files);
        std::printf("%-26s %8lld ms  %7d files\n", "building the flat folder",
                    static_cast<long long>(clock.elapsed()), flatMade);
    }

    InputList list;
    InputListView view;
    view.setInputList(&list);
    view.resize(520, 121);
    view.show();

    ScriptedDialogs dialogs;
    dialogs.extension = u"eps"_s;
    dialogs.folder = root;
    QuietWindow window;
    AddFolderCommand addFolder({list, window, dialogs});
    DropHandler drop(list);

    report("add-folder command", measure(list, [&] { return addFolder.addFolder(); }));
    dialogs.extension = u"*"_s;
    report("add-folder command, \"*\"", measure(list, [&] { return addFolder.addFolder(); }));
    report("drop of the folder", measure(list, [&] { return drop.addDropped(QStringList{root}); }));

    std::printf("all files in one folder:\n");
    dialogs.extension = u"eps"_s;
    dialogs.folder = flat;
    report("add-folder command", measure(list, [&] { return addFolder.addFolder(); }));
    report("drop of the folder", measure(list, [&] { return drop.addDropped(QStringList{flat}); }));
    return 0;
}
