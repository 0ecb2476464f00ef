-- Version 5: the unit of the summary line a submitted row is linked to, so
-- that of two lines of one name apart by unit the link stays on its own; an
-- older link has none and goes to the line its name and units give it.
ALTER TABLE DL_Row ADD COLUMN strGLDanwei TEXT NOT NULL DEFAULT '';
