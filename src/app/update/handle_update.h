#pragma once
// Starts the updater that stands next to the installation, without waiting for it:
// "../Update.exe" on Windows, the program named by the "updater_program" setting on
// Linux (relative to the working directory unless absolute). It gets "--update" and the
// updater's feed address. Returns whether an updater was started.

#include "app_config.h"

#include <QDir>

bool handleUpdate(const AppConfig &config, const QDir &workingDirectory = QDir::current());

// The updater program for this platform, or an empty text when none is configured.
QString updaterPath(const AppConfig &config, const QDir &workingDirectory);
