#pragma once

#include "cli/ConsoleDialogs.h"
#include "cli/ConsoleWindow.h"
#include "convert/ConversionStages.h"

#include <memory>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QTextStream>

class ConversionRun;
class InputList;
struct EntryResult;

// `pressling --convert`: the window's conversion run, driven without a
// window. It prints one line per entry on the output and a summary at the end.
class BatchConverter : public QObject
{
    Q_OBJECT

public:
    struct Streams
    {
        QTextStream &out;
        QTextStream &errors;
        bool terminal = false; // the output is a terminal: show a live progress line
    };

    BatchConverter(ConversionStages stages, QString outputFolderText, Streams streams,
                   QObject *parent = nullptr);
    ~BatchConverter() override;

    // Lists the paths (a file as it is, a folder with the *.eps files of its
    // whole tree), converts them and returns the exit status: 0 when every
    // entry became a PDF, 1 otherwise.
    QCoro::Task<int> convert(QStringList paths);

    // Ends after the current entry; the summary is still printed.
    void requestStop();

    InputList &inputList() const { return *m_list; }
    CommandWindow &window() { return m_window; }

private:
    void showProgress(int position, int count, const QString &inputPath);
    void printResult(const EntryResult &result);
    void clearProgressLine();

    Streams m_streams;
    ConsoleWindow m_window;
    ConsoleDialogs m_dialogs;
    InputList *m_list = nullptr;
    std::unique_ptr<ConversionRun> m_run;
    QElapsedTimer m_clock;
    int m_converted = 0;
    int m_failed = 0;
    bool m_progressShown = false;
};
