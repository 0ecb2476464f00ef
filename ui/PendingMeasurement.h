// What the main frame asks of a child window before the program closes.
#pragma once

// A child frame whose window may still hold measurement elements that were
// not added to the project (a drawing window), or a data row taken out for
// change. Closing the main frame asks the user once for each kind, at the
// first such window, whether to close anyway.
class CPendingMeasurementHolder {
public:
    virtual bool HoldsPendingMeasurement() const = 0;
    // A data row taken out of the table for change and not added again.
    virtual bool HoldsRowBeingModified() const { return false; }

protected:
    ~CPendingMeasurementHolder() = default;
};
