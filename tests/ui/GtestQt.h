#pragma once

// Waiting on a condition, and printing Qt values, for GoogleTest. Qt's QTRY_ and QCOMPARE
// macros report to QTest's own log and leave GoogleTest unaware of a failure, so window tests
// wait with these instead.

#include <ostream>

#include <gtest/gtest.h>

#include <QRect>
#include <QSize>
#include <QString>
#include <QtTest/QTest>

inline void PrintTo(const QString& value, std::ostream* out) { *out << '"' << value.toStdString() << '"'; }
inline void PrintTo(const QSize& value, std::ostream* out) { *out << value.width() << "x" << value.height(); }
inline void PrintTo(const QPoint& value, std::ostream* out) {
  *out << "(" << value.x() << "," << value.y() << ")";
}
inline void PrintTo(const QRect& value, std::ostream* out) {
  *out << value.width() << "x" << value.height() << " at (" << value.x() << "," << value.y() << ")";
}

// Lets Qt handle events until `actual == expected` holds (at most 5 s), then checks it.
#define WAIT_EXPECT_EQ(actual, expected)                                                              \
  do {                                                                                                \
    [[maybe_unused]] const bool met_ = QTest::qWaitFor([&] { return (actual) == (expected); }, 5000); \
    EXPECT_EQ(actual, expected);                                                                      \
  } while (false)

#define WAIT_EXPECT_TRUE(condition)                                                                         \
  do {                                                                                                      \
    [[maybe_unused]] const bool met_ = QTest::qWaitFor([&] { return static_cast<bool>(condition); }, 5000); \
    EXPECT_TRUE(condition);                                                                                 \
  } while (false)
