#pragma once
// Runs a task without waiting for it; its failure is logged (the caller did not want it).

#include <QCoroTask>
#include <QString>

namespace chatkit {

void runDetached(QCoro::Task<> task, QString what);

}  // namespace chatkit
