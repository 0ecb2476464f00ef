// The settings block of the application object: one group per settings
// table of "配置/Set.vt", each field named after its column. Values here are
// the ones before loading; they stay when a table has no row.
#pragma once

#include <array>
#include <string>
#include <vector>

struct SetBeishu {
    int iBeishu = 0;
};

struct SetJingdu {
    double fDianDian = 0;
    double fChongfu = 0;
    double fDuanxianDu = 0;
};

struct SetTongbu {
    int iSelectXian = 0;
    int iSelectLiguan = 0;
    int iXiugaiXian = 0;
};

struct SetXiala {
    int iZhuAdded = 0;
    int iZhuMoban = 0;
    int iXiangAdded = 0;
    int iXiangMoban = 0;
};

struct SetQingdanDinge {
    int iQingdan = 0;
    int iDinge = 0;
};

struct SetXiangguanxiang {
    int iTezheng = 0;
    int iMingcheng = 1;
    int iGuige = 1;
    int iQingdan = 0;
    int iDinge = 0;
    int iDanwei = 1;
    int iGuize = 1;
    int iBeishu = 0;
    int iHoudu = 1;
};

struct SetZhuxiang {
    int iTezheng = 0;
    int iMingcheng = 1;
    int iGuige = 1;
    int iQingdan = 0;
    int iDinge = 0;
    int iDanwei = 1;
    int iGuize = 1;
    int iBeishu = 1;
    int iXiaoshu = 1;
    int iYongtu = 1;
    int iFenbu = 1;
    int iBuwei = 1;
    int iXitong = 1;
    int iZhilu = 1;
    int iD = 0;
    int iShijian = 0;
};

struct SetTiqu {
    int iTezheng = 0;
    int iMingcheng = 0;
    int iGuige = 0;
    int iQingdan = 0;
    int iDinge = 0;
    int iDanwei = 0;
    int iGuize = 0;
    int iBeishu = 0;
    int iXiaoshu = 0;
    int iYongtu = 0;
    int iFenbu = 0;
    int iBuwei = 0;
    int iXitong = 0;
    int iZhilu = 0;
    int iXiang = 0;
    int iJisuanshi = 0;
};

struct SetDituCeliang {
    int iDituColor = 0;
    int iLock = 0;
    int red = 160;
    int green = 160;
    int blue = 160;
    int redCL = 0;
    int greenCL = 0;
    int blueCL = 0;
};

struct SetBuxian {
    double fShebei = 0;
    double fDuanxian = 0;
    int iPeixian = 0;
    std::string strLiguanPlt;
    std::string strLiguanPdx;
    int iYuan = 0;
    int iKuai = 0;
    int iDuoduanxian = 0;
    int iJiaodian = 0;
};

struct SetHuizong {
    int iNameGuige = 1;
    int iDinge = 1;
    int iFenbu = 1;
    int iBuwei = 1;
    int iXitong = 1;
    int iDanwei = 1;
    int iQueren = 1;
    int iQingdan = 0;
    int iTezheng = 0;
};

struct SetTongji {
    int iDinge = 1;
    int iMingcheng = 1;
    int iGuige = 1;
    int iDanwei = 1;
    int iQingdan = 0;
    int iTezheng = 0;
};

struct SetMingxi {
    int iFenbu = 1;
    int iBuwei = 1;
    int iXitong = 1;
    int iZhilu = 1;
    int iYongtu = 1;
    int iDinge = 1;
    int iMingcheng = 1;
    int iGuige = 1;
    int iDanwei = 1;
    int iJisuanshi = 1;
    int iXiaoji = 1;
    int iBeishu = 1;
    int iHeji = 1;
    int iZongji = 1;
    int iQingdan = 0;
    int iTezheng = 0;
};

struct SetSelectCL {
    int iSelect = 0;
};

struct SetCeliang {
    int iMiaoshu = 0;
};

struct SetJisuanshiShow {
    std::string strVal;  // "1" when the formula pane is shown
};

// Default texts of new measurement elements, in the table's column order.
struct SetTuyuanMoren {
    std::string strL, strW, strR, strC, strS, strV;
    std::string strQjL, strQjW, strQjR, strQjC, strQjS, strQjV;
    std::string strLiguan, strQjLiguan;
    // The fourteen texts in that order, as the drawing control keeps them.
    std::array<std::string, 14> Texts() const
    {
        return {strL, strW, strR, strC, strS, strV, strQjL, strQjW, strQjR, strQjC, strQjS, strQjV, strLiguan,
                strQjLiguan};
    }
};

// Column widths of the drawing window's data table, in the table's column order.
struct SetRow {
    int iDinge = 0, iQingdan = 0, iFenbu = 0, iBuwei = 0, iXitong = 0;
    int iZhilu = 0, iYongtu = 0, iShijian = 0, iTezheng = 0, iMingcheng = 0;
    int iGuige = 0, iDanwei = 0, iH = 0, iD = 0, iDian = 0;
    int iGuize = 0, iGong = 0, iXiaoji = 0, iBeishu = 0, iHeji = 0;
};

struct SetKuandu {
    int iDinge = 0, iQingdan = 0, iTezheng = 0, iFenbu = 0, iBuwei = 0, iXitong = 0;
    int iMing = 0, iGuige = 0, iDanwei = 0, iGong = 0, iQueren = 0, iShijian = 0;
};

// The sizes the user gave the quantity table window's panes, in pixels of
// the pane's window, by pane id; 0 where none was kept yet.
struct SetTablePanes {
    int i203Width = 0, i203Height = 0;  // 过滤设置
    int i202Width = 0, i202Height = 0;  // 明细窗口
    int i219Width = 0, i219Height = 0;  // 明细统计
    int i221Width = 0, i221Height = 0;  // (送审)明细窗口
    int i222Width = 0, i222Height = 0;  // (送审)明细统计
    bool operator==(const SetTablePanes&) const = default;
};

struct SetColor {
    int iRed = 0;
    int iGreen = 0;
    int iBlue = 0;
};

struct SetBeifen {
    std::string strVal;  // backups to keep, or "不限"
};

struct SettingsBlock {
    SetBeishu m_setBeishu;
    SetJingdu m_setJingdu;
    SetTongbu m_setTongbu;
    SetXiala m_setXiala;
    SetQingdanDinge m_setQingdanDinge;
    SetXiangguanxiang m_setXiangguanxiang;
    SetZhuxiang m_setZhuxiang;
    SetTiqu m_setTiqu;
    SetDituCeliang m_setDituCeliang;
    SetBuxian m_setBuxian;
    SetHuizong m_setHuizong;
    SetTongji m_setTongji;
    SetMingxi m_setMingxi;
    std::vector<std::string> m_listPaixu;  // column names in sort order
    std::vector<std::string> m_listFenzu;  // grouping levels, at most three
    SetSelectCL m_setSelectCL;
    SetCeliang m_setCeliang;
    SetJisuanshiShow m_setJisuanshiShow;
    SetTuyuanMoren m_setTuyuanMoren;
    SetRow m_setRow;
    SetKuandu m_setKuandu;
    SetTablePanes m_setTablePanes;
    std::array<SetColor, 10> m_setColorI{};
    SetBeifen m_setBeifen;
};
