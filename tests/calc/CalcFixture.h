// A small in-memory project for the row calculations: elements by number and
// rows with related rows, built in a line each.
#pragma once

#include "Ordaline/Records.h"
#include "calc/RowFormula.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace calctest {

// The message a formula that cannot be evaluated gets.
inline const std::string kBad = "计算式有误，请检查计算规则或图元数据中是否存在非法数据！";

enum Kind { kLine = 0, kArc = 1, kRiser = 2, kCount = 3, kTrayRiser = 28, kArea = 30 };

class CalcFixture
{
public:
    CalcFixture() { project.strProjectType = "装修"; }

    CCeliangLine& Element(int number, int kind, std::string strX = "1")
    {
        auto element = std::make_unique<CCeliangLine>();
        element->iNum = number;
        element->iFlag = kind;
        element->strX = std::move(strX);
        CCeliangLine& made = *pool.emplace_back(std::move(element));
        elements[number] = &made;
        return made;
    }

    RowData& Row(std::string rule, std::string dian, std::initializer_list<int> numbers)
    {
        auto row = std::make_unique<RowData>();
        row->iCount = ++project.pTable->iRowCount;
        row->strXGongshi = std::move(rule);
        row->strDian = std::move(dian);
        row->listCL.assign(numbers);
        project.pTable->listRow.push_back(std::move(row));
        return *project.pTable->listRow.back();
    }

    static RowData& Related(RowData& main, std::string rule, std::string dian)
    {
        auto row = std::make_unique<RowData>();
        row->strXGongshi = std::move(rule);
        row->strDian = std::move(dian);
        return main.AddChild(std::move(row));
    }

    RowQuantity Quantity(const RowData& row, bool describe = false)
    {
        RowQuantity quantity;
        CalcRowQuantity(RowCalcContext{project, elements, describe}, row, quantity);
        return quantity;
    }

    Project project;
    std::vector<std::unique_ptr<CCeliangLine>> pool;  // owns what the map points to
    calc::ElementMap elements;
};

}  // namespace calctest
