// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// Variables a started program gets on top of this program's own environment,
// by name and value. A setting meant for one child is handed to that child
// alone and never passes through this program's environment.
using ChildEnvironment = QList<QPair<QByteArray, QByteArray>>;
