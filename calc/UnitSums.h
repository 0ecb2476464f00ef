// Quantities added up unit by unit: metres and square metres make no sum, so
// a figure over lines of several units shows one sum per unit.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace calc {

class UnitSums {
public:
    // Adds a quantity to its unit's sum (no unit is a unit of its own).
    void Add(const std::string& unit, double quantity);
    // The sums with two decimals: the number alone while every quantity was
    // of one unit ("24.20"), else each sum followed by its unit, in the
    // order the units came, joined by "；" ("20.20 m；4.00 m2"). Nothing
    // added gives "0.00".
    std::string Text() const;

private:
    std::vector<std::pair<std::string, double>> m_sums;
};

}  // namespace calc
