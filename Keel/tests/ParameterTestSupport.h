/*
 * Gives parameter tests UTF-8 literals as QString, a log that turns Qt signals into an ordered
 * list of names, and a check for an exception's exact class and message. A test watches signals on
 * a log, acts, then takes the names, which leaves the log empty for the next step.
 */
#pragma once

#include "Keel/Exception.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ParameterTest {

inline QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// The names of watched signals in the order in which they were emitted.
class SignalLog
{
public:
    SignalLog() = default;
    SignalLog(const SignalLog&) = delete;
    SignalLog& operator=(const SignalLog&) = delete;
    ~SignalLog()
    {
        // The connected lambdas hold this log's address and have no receiver object, so a sender
        // that outlives the log would otherwise call into a destroyed one.
        for (const auto& connection : m_connections)
            QObject::disconnect(connection);
    }

    template <class Object, class Sender, class... Args>
    void Watch(const Object* object, void (Sender::*signal)(Args...), const std::string& name)
    {
        m_connections.push_back(
            QObject::connect(static_cast<const Sender*>(object), signal, [this, name](Args...) { names.push_back(name); }));
    }

    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(names);
        return taken;
    }

    std::vector<std::string> names;

private:
    std::vector<QMetaObject::Connection> m_connections;
};

// Runs the call and checks that it throws exactly the class E with the message.
template <class E>
void ExpectThrow(const std::function<void()>& call, const QString& message)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << message.toStdString();
    } catch (const E& error) {
        // The catch also takes classes derived from E; comparing the dynamic type rejects them.
        EXPECT_EQ(typeid(error), typeid(E)) << error.message().toStdString();
        EXPECT_EQ(error.message(), message);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "other exception: " << error.what();
    }
}

} // namespace ParameterTest
