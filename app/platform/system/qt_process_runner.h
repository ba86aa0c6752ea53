#pragma once

#include "app/platform/system/process_runner.h"

// QProcess in the program's working directory and environment; the program's output is discarded.
class QtProcessRunner final : public ProcessRunner {
public:
    QCoro::Task<int> run(QString program, QStringList arguments) override;
};
