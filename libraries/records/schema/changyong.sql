-- The common-groups database "Changyong.cy": the groups of every project
-- type, main items (Zhuxiang) and their related items (Xiangguanxiang,
-- joined by strProjectType and iZhuCount = Zhuxiang.iCount). The build
-- writes it empty into the program folder; the data-add page copies it to
-- "配置/Changyong.cy", where the program keeps the user's groups.
-- strDinge/strQingdan are the 增量/扣减 formulas; the norm and bill codes of
-- a picked library item live in strDingeCode/strQingdanCode.

CREATE TABLE Zhuxiang (
  iCount INTEGER NOT NULL DEFAULT 0,
  iShunxu INTEGER NOT NULL DEFAULT 0,
  strTezheng TEXT NOT NULL DEFAULT '',
  strMingcheng TEXT NOT NULL DEFAULT '',
  strGuige TEXT NOT NULL DEFAULT '',
  strGuize TEXT NOT NULL DEFAULT '',
  strDanwei TEXT NOT NULL DEFAULT '',
  strQingdan TEXT NOT NULL DEFAULT '',
  strDinge TEXT NOT NULL DEFAULT '',
  strXiaoshu TEXT NOT NULL DEFAULT '',
  strDingeCode TEXT NOT NULL DEFAULT '',
  strQingdanCode TEXT NOT NULL DEFAULT '',
  strProjectType TEXT NOT NULL DEFAULT ''
);
CREATE INDEX Zhuxiang_type ON Zhuxiang (strProjectType, iShunxu);

CREATE TABLE Xiangguanxiang (
  iCount INTEGER NOT NULL DEFAULT 0,
  iZhuCount INTEGER NOT NULL DEFAULT 0,
  strTezheng TEXT NOT NULL DEFAULT '',
  strMingcheng TEXT NOT NULL DEFAULT '',
  strGuige TEXT NOT NULL DEFAULT '',
  strGuize TEXT NOT NULL DEFAULT '',
  strDanwei TEXT NOT NULL DEFAULT '',
  strQingdan TEXT NOT NULL DEFAULT '',
  strDinge TEXT NOT NULL DEFAULT '',
  strDingeCode TEXT NOT NULL DEFAULT '',
  strQingdanCode TEXT NOT NULL DEFAULT '',
  strProjectType TEXT NOT NULL DEFAULT ''
);
CREATE INDEX Xiangguanxiang_main ON Xiangguanxiang (strProjectType, iZhuCount);
