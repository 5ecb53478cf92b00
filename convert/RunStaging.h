// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/HeldFolder.h"

#include <QString>

// The staging folder a run is given (a private run's, always this user's
// alone), where each entry's input is staged as current.eps for the script
// and the script leaves its page. From begin() to end() the folder is held
// by handle and reached through it, so a folder put in its place meanwhile
// is never written to (see HeldFolder).
class RunStaging
{
public:
    // `folder`: by its name, or through a handle its run already holds.
    explicit RunStaging(QString folder);

    // Holds the folder for the run, creating it for this user alone when
    // missing. "" when held; otherwise why it cannot be used, in one line.
    QString begin();
    void end();

    // The folder with a trailing "/": through the run's handle while held,
    // and as the user knows it.
    QString folder() const { return m_folder; }
    QString shown() const { return HeldFolder::shown(m_folder); }
    QString stagedInput() const;
    // "" while the folder held is still the one given; otherwise what
    // became of it.
    QString whyLost() const { return HeldFolder::whyLostFor(m_folder); }

    // Removes what an earlier entry left: its staged input, its page of any
    // kind and the page's note, so none of it passes for this entry's.
    void clear() const;

    // Copies the input to the staged name byte for byte and returns how many
    // bytes it holds. Throws RuntimeError with the reason when the input
    // cannot be read or the copy cannot be made whole (a full disk among
    // them); no partial copy is left then.
    qint64 copyIn(const QString &inputPath) const;

private:
    QString m_given;
    QString m_folder;
    HeldFolder m_held;
};
