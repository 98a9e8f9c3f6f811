/*
 * Flattens each Outcome through its fold into an Ended pair of branch name and text, so tests can
 * compare results as strings. run() spins the event loop until a callback-style call reports back,
 * or returns branch "timeout" after 10 s. runOrder and runText fix the result type for order calls
 * and text calls.
 */
#pragma once

#include "remote.h"

#include <QTest>
#include <optional>

namespace {
// What a remote call ended in, flattened for comparison.
struct Ended {
    QString branch; // "failure", "success" or "broken"
    QString value;
};

template<typename T>
Ended flatten(const Outcome<T> &outcome)
{
    Ended e;
    outcome.fold([&](const ApiError &error) { e = {QStringLiteral("failure"), error.message.value_or(QString())}; },
                 [&](const T &value) {
                     // A MirrorOrder is compared through describe(). Any other success value is
                     // stored as it is, so it must convert to QString.
                     if constexpr (std::is_same_v<T, MirrorOrder>)
                         e = {QStringLiteral("success"), value.describe()};
                     else
                         e = {QStringLiteral("success"), value};
                 },
                 [&](const DataError &error) { e = {QStringLiteral("broken"), error.message}; });
    return e;
}
}

template<typename T, typename Call>
Ended run(Call call)
{
    std::optional<Ended> out;
    call([&out](const Outcome<T> &o) { out = flatten(o); });
    if (!QTest::qWaitFor([&] { return out.has_value(); }, 10000))
        return {QStringLiteral("timeout"), {}};
    return *out;
}


inline Ended runOrder(const std::function<void(OrderRemoteDataSource::Done<MirrorOrder>)> &call)
{
    return run<MirrorOrder>(call);
}

inline Ended runText(const std::function<void(OrderRemoteDataSource::Done<QString>)> &call)
{
    return run<QString>(call);
}
