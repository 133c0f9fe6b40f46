#pragma once

#include <QString>

namespace tonlark::test {

// Makes every Qt warning, critical or fatal message (QML errors and binding warnings included) fail
// the running GoogleTest test, unless an ExpectQtWarning in scope matches it. Installed by the GUI test
// main; call it once from a test program with a main of its own.
void installQtMessageGuard();

// While alive, lets messages that match `pattern` (a regular expression searched in the message text)
// through without failing; on destruction fails the test when `minimum` of them did not arrive.
class ExpectQtWarning final {
public:
    explicit ExpectQtWarning(const QString& pattern, int minimum = 1);
    ~ExpectQtWarning();
    ExpectQtWarning(const ExpectQtWarning&) = delete;
    ExpectQtWarning& operator=(const ExpectQtWarning&) = delete;

    int seen() const;

private:
    int id_;
    int minimum_;
    QString pattern_;
};

}  // namespace tonlark::test
