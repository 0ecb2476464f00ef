-- The settings database "配置/Set.vt" at schema version "5", with its
-- factory rows. The build writes it into the program folder as the seed
-- "Set.vt"; a first start copies the seed into "配置".
--
-- Type follows the column prefix: i INTEGER, f REAL, str TEXT. The settings
-- pages rewrite the one-row tables with UPDATE, so every one of them ships
-- with exactly one row. Set_Tuyuan_Moren and Set_Row keep their physical
-- column order, which older tools read by position.
-- A later change goes here and, as an upgrade step, into
-- SettingsDatabase.cpp, so that existing files get it too.

CREATE TABLE BANBEN (strVal TEXT DEFAULT '');
INSERT INTO BANBEN (strVal) VALUES ('6');

-- The project register: strFlag '0' is a project at the tree's root,
-- anything else ('1') a directory named strName.
CREATE TABLE Set_Mulu (strFlag TEXT DEFAULT '', strName TEXT DEFAULT '', strPath TEXT DEFAULT '');
CREATE TABLE Set_Mulu_Gongcheng (strName TEXT DEFAULT '', strPath TEXT DEFAULT '');
CREATE INDEX Set_Mulu_Gongcheng_strName ON Set_Mulu_Gongcheng (strName);

CREATE TABLE Set_Beishu (iBeishu INTEGER DEFAULT 0);
INSERT INTO Set_Beishu (iBeishu) VALUES (1);

-- Tolerances in mm, the angle in degrees.
CREATE TABLE Set_Jingdu (fDianDian REAL DEFAULT 0, fChongfu REAL DEFAULT 0, fDuanxianDu REAL DEFAULT 0);
INSERT INTO Set_Jingdu (fDianDian, fChongfu, fDuanxianDu) VALUES (10, 5, 5);

CREATE TABLE Set_Tongbu (iSelectXian INTEGER DEFAULT 0, iSelectLiguan INTEGER DEFAULT 0, iXiugaiXian INTEGER DEFAULT 0);
INSERT INTO Set_Tongbu (iSelectXian, iSelectLiguan, iXiugaiXian) VALUES (1, 1, 1);

CREATE TABLE Set_Xiala (iZhuAdded INTEGER DEFAULT 0, iZhuMoban INTEGER DEFAULT 0,
                        iXiangAdded INTEGER DEFAULT 0, iXiangMoban INTEGER DEFAULT 0);
INSERT INTO Set_Xiala (iZhuAdded, iZhuMoban, iXiangAdded, iXiangMoban) VALUES (1, 0, 1, 0);

CREATE TABLE Set_QingdanDinge (iQingdan INTEGER DEFAULT 0, iDinge INTEGER DEFAULT 0);
INSERT INTO Set_QingdanDinge (iQingdan, iDinge) VALUES (0, 0);

CREATE TABLE Set_Xiangguanxiang (
  iTezheng INTEGER DEFAULT 0, iMingcheng INTEGER DEFAULT 0, iGuige INTEGER DEFAULT 0,
  iQingdan INTEGER DEFAULT 0, iDinge INTEGER DEFAULT 0, iDanwei INTEGER DEFAULT 0,
  iGuize INTEGER DEFAULT 0, iBeishu INTEGER DEFAULT 0, iHoudu INTEGER DEFAULT 0);
INSERT INTO Set_Xiangguanxiang (iTezheng, iMingcheng, iGuige, iQingdan, iDinge, iDanwei, iGuize, iBeishu, iHoudu)
  VALUES (0, 1, 1, 0, 0, 1, 1, 1, 1);

CREATE TABLE Set_Zhuxiang (
  iTezheng INTEGER DEFAULT 0, iMingcheng INTEGER DEFAULT 0, iGuige INTEGER DEFAULT 0,
  iQingdan INTEGER DEFAULT 0, iDinge INTEGER DEFAULT 0, iDanwei INTEGER DEFAULT 0,
  iGuize INTEGER DEFAULT 0, iBeishu INTEGER DEFAULT 0, iXiaoshu INTEGER DEFAULT 0,
  iYongtu INTEGER DEFAULT 0, iFenbu INTEGER DEFAULT 0, iBuwei INTEGER DEFAULT 0,
  iXitong INTEGER DEFAULT 0, iZhilu INTEGER DEFAULT 0, iD INTEGER DEFAULT 0, iShijian INTEGER DEFAULT 0);
INSERT INTO Set_Zhuxiang (iTezheng, iMingcheng, iGuige, iQingdan, iDinge, iDanwei, iGuize, iBeishu,
                          iXiaoshu, iYongtu, iFenbu, iBuwei, iXitong, iZhilu, iD, iShijian)
  VALUES (0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0);

CREATE TABLE Set_Tiqu (
  iTezheng INTEGER DEFAULT 0, iMingcheng INTEGER DEFAULT 0, iGuige INTEGER DEFAULT 0,
  iQingdan INTEGER DEFAULT 0, iDinge INTEGER DEFAULT 0, iDanwei INTEGER DEFAULT 0,
  iGuize INTEGER DEFAULT 0, iBeishu INTEGER DEFAULT 0, iXiaoshu INTEGER DEFAULT 0,
  iYongtu INTEGER DEFAULT 0, iFenbu INTEGER DEFAULT 0, iBuwei INTEGER DEFAULT 0,
  iXitong INTEGER DEFAULT 0, iZhilu INTEGER DEFAULT 0, iXiang INTEGER DEFAULT 0, iJisuanshi INTEGER DEFAULT 0);
INSERT INTO Set_Tiqu (iTezheng, iMingcheng, iGuige, iQingdan, iDinge, iDanwei, iGuize, iBeishu,
                      iXiaoshu, iYongtu, iFenbu, iBuwei, iXitong, iZhilu, iXiang, iJisuanshi)
  VALUES (0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0);

-- Base drawing in a custom grey, unlocked; new measurements in red.
CREATE TABLE Set_DituCeliang (
  iDituColor INTEGER DEFAULT 0, iLock INTEGER DEFAULT 0,
  red INTEGER DEFAULT 0, green INTEGER DEFAULT 0, blue INTEGER DEFAULT 0,
  redCL INTEGER DEFAULT 0, greenCL INTEGER DEFAULT 0, blueCL INTEGER DEFAULT 0);
INSERT INTO Set_DituCeliang (iDituColor, iLock, red, green, blue, redCL, greenCL, blueCL)
  VALUES (0, 0, 160, 160, 160, 255, 0, 0);

-- Distances in mm, riser heights in m.
CREATE TABLE Set_Buxian (
  fShebei REAL DEFAULT 0, fDuanxian REAL DEFAULT 0, iPeixian INTEGER DEFAULT 0,
  strLiguanPlt TEXT DEFAULT '', strLiguanPdx TEXT DEFAULT '',
  iYuan INTEGER DEFAULT 0, iKuai INTEGER DEFAULT 0, iDuoduanxian INTEGER DEFAULT 0, iJiaodian INTEGER DEFAULT 0);
INSERT INTO Set_Buxian (fShebei, fDuanxian, iPeixian, strLiguanPlt, strLiguanPdx, iYuan, iKuai, iDuoduanxian, iJiaodian)
  VALUES (300, 200, 3, '0.5', '1.5', 1, 1, 1, 0);

CREATE TABLE Set_Huizong (
  iNameGuige INTEGER DEFAULT 0, iDinge INTEGER DEFAULT 0, iFenbu INTEGER DEFAULT 0,
  iBuwei INTEGER DEFAULT 0, iXitong INTEGER DEFAULT 0, iDanwei INTEGER DEFAULT 0,
  iQueren INTEGER DEFAULT 0, iQingdan INTEGER DEFAULT 0, iTezheng INTEGER DEFAULT 0);
INSERT INTO Set_Huizong (iNameGuige, iDinge, iFenbu, iBuwei, iXitong, iDanwei, iQueren, iQingdan, iTezheng)
  VALUES (1, 1, 1, 1, 1, 1, 1, 0, 0);

CREATE TABLE Set_Tongji (
  iDinge INTEGER DEFAULT 0, iMingcheng INTEGER DEFAULT 0, iGuige INTEGER DEFAULT 0,
  iDanwei INTEGER DEFAULT 0, iQingdan INTEGER DEFAULT 0, iTezheng INTEGER DEFAULT 0);
INSERT INTO Set_Tongji (iDinge, iMingcheng, iGuige, iDanwei, iQingdan, iTezheng) VALUES (1, 1, 1, 1, 0, 0);

CREATE TABLE Set_Mingxi (
  iFenbu INTEGER DEFAULT 0, iBuwei INTEGER DEFAULT 0, iXitong INTEGER DEFAULT 0, iZhilu INTEGER DEFAULT 0,
  iYongtu INTEGER DEFAULT 0, iDinge INTEGER DEFAULT 0, iMingcheng INTEGER DEFAULT 0, iGuige INTEGER DEFAULT 0,
  iDanwei INTEGER DEFAULT 0, iJisuanshi INTEGER DEFAULT 0, iXiaoji INTEGER DEFAULT 0, iBeishu INTEGER DEFAULT 0,
  iHeji INTEGER DEFAULT 0, iZongji INTEGER DEFAULT 0, iQingdan INTEGER DEFAULT 0, iTezheng INTEGER DEFAULT 0);
INSERT INTO Set_Mingxi (iFenbu, iBuwei, iXitong, iZhilu, iYongtu, iDinge, iMingcheng, iGuige,
                        iDanwei, iJisuanshi, iXiaoji, iBeishu, iHeji, iZongji, iQingdan, iTezheng)
  VALUES (1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0);

-- Column names in sort order and the grouping levels of the detail
-- statistics: the user builds them; none ship.
CREATE TABLE Set_Paixu (strName TEXT DEFAULT '');
CREATE TABLE Set_Fenzu (strVal TEXT DEFAULT '');

CREATE TABLE Set_SelectCL (iSelect INTEGER DEFAULT 0);
INSERT INTO Set_SelectCL (iSelect) VALUES (0);

CREATE TABLE Set_Celiang (iMiaoshu INTEGER DEFAULT 0);
INSERT INTO Set_Celiang (iMiaoshu) VALUES (0);

CREATE TABLE Set_JisuanshiShow (strVal TEXT DEFAULT '');
INSERT INTO Set_JisuanshiShow (strVal) VALUES ('1');

CREATE TABLE Set_TablePanes (
  i203Width INTEGER DEFAULT 0, i203Height INTEGER DEFAULT 0, i202Width INTEGER DEFAULT 0,
  i202Height INTEGER DEFAULT 0, i219Width INTEGER DEFAULT 0, i219Height INTEGER DEFAULT 0,
  i221Width INTEGER DEFAULT 0, i221Height INTEGER DEFAULT 0, i222Width INTEGER DEFAULT 0,
  i222Height INTEGER DEFAULT 0);
INSERT INTO Set_TablePanes DEFAULT VALUES;

-- Empty defaults: a rule passes over an element that lacks a value it
-- needs, where a made-up number would be counted.
CREATE TABLE Set_Tuyuan_Moren (
  strL TEXT DEFAULT '', strW TEXT DEFAULT '', strR TEXT DEFAULT '', strC TEXT DEFAULT '',
  strS TEXT DEFAULT '', strV TEXT DEFAULT '',
  strQjL TEXT DEFAULT '', strQjW TEXT DEFAULT '', strQjR TEXT DEFAULT '', strQjC TEXT DEFAULT '',
  strQjS TEXT DEFAULT '', strQjV TEXT DEFAULT '',
  strLiguan TEXT DEFAULT '', strQjLiguan TEXT DEFAULT '');
INSERT INTO Set_Tuyuan_Moren DEFAULT VALUES;

-- Widths in pixels of the drawing window's data table; a negative width
-- keeps a hidden column's width for when it is shown again. iShijian
-- belongs to no column.
CREATE TABLE Set_Row (
  iDinge INTEGER DEFAULT 0, iQingdan INTEGER DEFAULT 0, iFenbu INTEGER DEFAULT 0, iBuwei INTEGER DEFAULT 0,
  iXitong INTEGER DEFAULT 0, iZhilu INTEGER DEFAULT 0, iYongtu INTEGER DEFAULT 0, iShijian INTEGER DEFAULT 0,
  iTezheng INTEGER DEFAULT 0, iMingcheng INTEGER DEFAULT 0, iGuige INTEGER DEFAULT 0, iDanwei INTEGER DEFAULT 0,
  iH INTEGER DEFAULT 0, iD INTEGER DEFAULT 0, iDian INTEGER DEFAULT 0, iGuize INTEGER DEFAULT 0,
  iGong INTEGER DEFAULT 0, iXiaoji INTEGER DEFAULT 0, iBeishu INTEGER DEFAULT 0, iHeji INTEGER DEFAULT 0);
INSERT INTO Set_Row (iDinge, iQingdan, iFenbu, iBuwei, iXitong, iZhilu, iYongtu, iShijian,
                     iTezheng, iMingcheng, iGuige, iDanwei, iH, iD, iDian, iGuize,
                     iGong, iXiaoji, iBeishu, iHeji)
  VALUES (80, 80, 60, 60, 70, 70, 80, 0,
          -100, 120, 100, 60, -60, -60, 60, 100,
          120, 80, 60, 80);

-- Widths in pixels of the summary tables' columns.
CREATE TABLE Set_Kuandu (
  iDinge INTEGER DEFAULT 0, iQingdan INTEGER DEFAULT 0, iTezheng INTEGER DEFAULT 0, iFenbu INTEGER DEFAULT 0,
  iBuwei INTEGER DEFAULT 0, iXitong INTEGER DEFAULT 0, iMing INTEGER DEFAULT 0, iGuige INTEGER DEFAULT 0,
  iDanwei INTEGER DEFAULT 0, iGong INTEGER DEFAULT 0, iQueren INTEGER DEFAULT 0, iShijian INTEGER DEFAULT 0);
INSERT INTO Set_Kuandu (iDinge, iQingdan, iTezheng, iFenbu, iBuwei, iXitong, iMing, iGuige,
                        iDanwei, iGong, iQueren, iShijian)
  VALUES (80, 80, 120, 60, 60, 70, 120, 100, 60, 90, 90, 0);

-- One colour per I value 0 to 9, far enough apart to tell on a drawing.
CREATE TABLE Set_ColorI (iI INTEGER DEFAULT 0, iRed INTEGER DEFAULT 0, iGreen INTEGER DEFAULT 0, iBlue INTEGER DEFAULT 0);
INSERT INTO Set_ColorI (iI, iRed, iGreen, iBlue) VALUES
  (0, 255, 0, 0),
  (1, 0, 112, 255),
  (2, 0, 176, 80),
  (3, 255, 128, 0),
  (4, 160, 0, 200),
  (5, 0, 192, 192),
  (6, 255, 0, 255),
  (7, 128, 64, 0),
  (8, 230, 190, 0),
  (9, 0, 0, 128);

-- Automatic backups kept per project ("不限" for no limit).
CREATE TABLE Set_Beifen (strVal TEXT DEFAULT '');
INSERT INTO Set_Beifen (strVal) VALUES ('10');

-- The data-add page's related items; the user builds them.
CREATE TABLE Xiangguanxiang (
  iNum INTEGER DEFAULT 0, iShunxu INTEGER DEFAULT 0,
  strLeibie TEXT DEFAULT '', strName TEXT DEFAULT '', strGuize TEXT DEFAULT '', strDanwei TEXT DEFAULT '');

-- Scratch table of the quantity table's sorting.
CREATE TABLE Linshi_Paixu (
  iCount INTEGER DEFAULT 0, strFenbu TEXT DEFAULT '', strBuwei TEXT DEFAULT '', strXitong TEXT DEFAULT '',
  strDinge TEXT DEFAULT '', strMingcheng TEXT DEFAULT '', strGuige TEXT DEFAULT '', strDanwei TEXT DEFAULT '',
  strQingdan TEXT DEFAULT '', strTezheng TEXT DEFAULT '', strYongtu TEXT DEFAULT '', fFudian REAL DEFAULT 0);

-- Calculation rules by project type, strFlag '主项' or '相关项'.
CREATE TABLE Set_Guize (strGuize TEXT DEFAULT '', strType TEXT DEFAULT '', strFlag TEXT DEFAULT '', strBeizhu TEXT DEFAULT '');
