// One related-item row of the data-add page. Increment, deduction, multiple
// and description live only in memory for the run.
#pragma once

#include <string>

struct Xgx {
    std::string strName;
    std::string strWeizhi;     // location (the settings column strLeibie)
    std::string strGuize;      // rule
    std::string strZengjia;    // increment
    std::string strKoujian;    // deduction
    std::string strDanwei;     // unit
    std::string strBeishu;     // multiple
    std::string strMiaoshu;    // description
    int iNum = 0;              // key in the settings table Xiangguanxiang
    // Norm and bill codes last picked for this item from the libraries; the
    // rows added from it store them. Not part of the settings table.
    std::string strDingeCode;
    std::string strQingdanCode;
};
