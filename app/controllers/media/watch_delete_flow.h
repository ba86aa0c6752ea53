#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

// The watch screens' deletion: a confirmation, then the opener's delete action, at most one at a time.
class WatchDeleteFlow {
public:
    // Asks the user (title, question); true to go on.
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString question)>;
    using DeleteAction = std::function<QCoro::Task<bool>()>;

    WatchDeleteFlow(bool canDelete, DeleteAction onDelete);

    bool isAvailable() const { return m_canDelete && static_cast<bool>(m_onDelete); }
    bool isDeleting() const { return m_isDeleting; }

    // True when the item was deleted and the screen should close. `alive` is false once the screen has gone;
    // `changed` runs after each change of isDeleting while it is shown. A failure of the action passes on after
    // isDeleting is cleared.
    QCoro::Task<bool> run(Confirm confirm, QString title, QString question, std::shared_ptr<bool> alive,
        std::function<void()> changed);

private:
    bool m_canDelete;
    DeleteAction m_onDelete;
    bool m_isDeleting = false;
};
