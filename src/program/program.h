#pragma once
// The program's entry, in a library of its own so that view tests start the same shell
// as the executable.

#include <QStringList>

class QQmlApplicationEngine;

// Registers the program's QML modules and the Material style with an engine.
void prepareQmlEngine(QQmlApplicationEngine &engine);

int runProgram(int argc, char **argv);
