// What the main frame asks of a child window before the program closes.
#pragma once

#include <string>

// A child frame whose window may still hold measurement elements that were
// not added to the project (a drawing window), or a data row taken out for
// change. Closing the main frame asks the user once for each kind, at the
// first such window, whether to close anyway.
class CPendingMeasurementHolder {
public:
    // Elements measured and not added, besides those of a row in change
    // (which go back with their row).
    virtual bool HoldsPendingMeasurement() const = 0;
    // The row taken out of the table for change and not added again, named
    // as a question names it ("“灯具”（1+1=2.00）"); empty when none.
    virtual std::string RowInChangeName() const { return {}; }
    // The row in change ends its change, the project keeping the row as
    // stored: called before the window goes without its own close (the
    // program's end).
    virtual void EndRowChange() {}

protected:
    ~CPendingMeasurementHolder() = default;
};

// The question before a command that ends the change of the row `row`
// (named as RowInChangeName names it), what the page made of it lost;
// `going` says what the command goes on to do ("退出图形窗口").
inline std::string RowInChangeQuestion(const std::string& row, const std::string& going)
{
    return "数据行" + row + "正在修改，没有添加到工程。工程中此行保持修改前的样子，所作修改不保留。是否继续" + going + "？";
}
