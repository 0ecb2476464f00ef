-- Version 4: the norm and bill codes a row was given from the item libraries,
-- kept apart from strDinge/strQingdan, the increment and deduction its
-- formulas evaluate.
ALTER TABLE Row ADD COLUMN strDingeCode TEXT NOT NULL DEFAULT '';
ALTER TABLE Row ADD COLUMN strQingdanCode TEXT NOT NULL DEFAULT '';
ALTER TABLE RowChild ADD COLUMN strDingeCode TEXT NOT NULL DEFAULT '';
ALTER TABLE RowChild ADD COLUMN strQingdanCode TEXT NOT NULL DEFAULT '';
