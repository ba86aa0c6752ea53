#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

// The long-lived services of a run: one object of each type, made on first use (or given beforehand, as tests give
// fakes) and ended in the order its owner states. The application's owner holds the registry the program uses;
// a service's instance() reads from the current registry, so no service keeps a process-wide copy of its own.
// Code that runs with no owner mounted (tools, tests that never mount the root) gets a registry that lives to the
// end of the process.
class ServiceRegistry {
public:
    ServiceRegistry();
    // Ends what is left, newest first.
    ~ServiceRegistry();
    ServiceRegistry(const ServiceRegistry &) = delete;
    ServiceRegistry &operator=(const ServiceRegistry &) = delete;

    // The mounted registry, else the process's fallback.
    static ServiceRegistry &current();
    // This registry answers current() until it is destroyed or another one is made current.
    void makeCurrent();

    // The object of type T, made by `make` (a function returning std::shared_ptr<T>) when there is none yet. `make`
    // may itself ask for other services.
    template<typename T, typename Make>
    T &get(Make &&make)
    {
        std::lock_guard lock(m_mutex);
        if (const std::shared_ptr<void> found = find(typeid(T)))
            return *static_cast<T *>(found.get());
        std::shared_ptr<T> made = make();
        T &object = *made;
        insert(typeid(T), std::move(made), disposer<T>(&object));
        return object;
    }

    // Puts `object` in place of the one of type T (ending none: the caller owns what it replaced).
    template<typename T>
    void provide(std::shared_ptr<T> object)
    {
        std::lock_guard lock(m_mutex);
        T *raw = object.get();
        remove(typeid(T));
        insert(typeid(T), std::move(object), disposer<T>(raw));
    }

    template<typename T>
    bool has() const
    {
        std::lock_guard lock(m_mutex);
        return find(typeid(T)) != nullptr;
    }

    // Disposes of the object of type T (when it has dispose()) and lets it go; copies others hold keep it alive.
    template<typename T>
    void end()
    {
        endType(typeid(T));
    }
    // Ends every object left, newest first.
    void endAll();

private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> object;
        std::function<void()> dispose;
    };

    template<typename T>
    static std::function<void()> disposer(T *object)
    {
        if constexpr (requires(T *service) { service->dispose(); })
            return [object] { object->dispose(); };
        else
            return {};
    }

    std::shared_ptr<void> find(std::type_index type) const;
    void insert(std::type_index type, std::shared_ptr<void> object, std::function<void()> dispose);
    void remove(std::type_index type);
    void endType(std::type_index type);

    mutable std::recursive_mutex m_mutex;
    std::vector<Entry> m_entries; // in the order they were made
};
