#pragma once

#include <QString>
#include <qcoro/qcorotask.h>
#include <vector>

// The background steps a watch page's state starts. A step runs from the moment it is launched; its failure is
// logged under the page's tag (a cancelled step says nothing), never passed on. Kept until settle() has awaited it.
class WatchSteps {
public:
    // "AudioWatch": the log reads "[AudioWatch] background step failed: ...".
    explicit WatchSteps(QString tag);

    void launch(QCoro::Task<> task);
    // Awaits every step launched so far and those they launch, oldest first.
    QCoro::Task<> settle();

private:
    QString m_tag;
    std::vector<QCoro::Task<>> m_started;
};
