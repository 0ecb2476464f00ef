// Brevanta's DWG converter: reads one DWG drawing with LibreDWG (compiled
// to WebAssembly) and writes it as an ASCII DXF file, which the program
// then reads like any other DXF. It runs in a process of its own, started
// by the program with an argument vector, so a damaged drawing that makes
// the reader fail, loop or grow can be stopped without harm.
//
//   node dwg2dxf.mjs INPUT.dwg OUTPUT.dxf
//
// Exit codes: 0 written; 2 wrong arguments; 3 not a DWG file; 4 a version
// the reader does not know; 5 the drawing is damaged (a section's CRC
// included); 6 the output could
// not be written; 7 the drawing reads only in part (objects of it are
// lost); 8 LibreDWG is missing beside this script or cannot be loaded. The
// reason goes to stderr as one line; with 7 it is
// "lost READ DECLARED ERRORS [BLOCK]": the entities read of the model or
// paper space or block that lost some and those it declares (-1 when the
// file does not tell; READ is then where its chain broke; both -1 when
// objects were dropped outside any count), LibreDWG's error bits and, for a
// block an INSERT draws, its name, for the program to word.
//
// LibreDWG's DXF writer negates the colour (group 62) of every layer, the
// mark of a layer switched off, whatever the drawing says; the written
// LAYER records get the sign the drawing holds, by each record's handle.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

function fail(code, reason) {
  process.stderr.write(`${reason}\n`);
  process.exit(code);
}

// The file versions LibreDWG reads, by the first six bytes of the file.
const kVersions = new Map([
  ['AC1014', 'R14'], ['AC1015', '2000'], ['AC1018', '2004'],
  ['AC1021', '2007'], ['AC1024', '2010'], ['AC1027', '2013'], ['AC1032', '2018'],
]);

// LibreDWG's error bits at and above this one (classes, a section or a
// page not found, an invalid file, input or memory failing) mean the
// drawing was not read.
const kCriticalError = 128;
// Below it, two bits mean objects were dropped: an object of an invalid
// type, and a reference that leads nowhere (an entity whose layer, block
// or owner is gone). A wrong CRC means the bytes of a section are not the
// ones written: what was read over it may differ from the drawing without
// any count showing it, and no sound drawing of the field carries it, so
// the drawing is refused as damaged. The others are read over: a feature
// not yet supported, an unhandled class (proxy objects), invalid extended
// data and a value out of bounds all come with sound drawings from the
// field (every sample drawing of every version carries the last), so they
// alone cannot refuse a drawing; the count of entities below catches the
// damage they hide.
const kWrongCrc = 1;
const kInvalidType = 8;
const kInvalidHandle = 16;
const kLostObjects = kInvalidType | kInvalidHandle;

// LibreDWG's object types the check follows: the references that draw a
// block, and the block they draw.
const kInsert = 7;
const kMinsert = 8;
const kBlockHeader = 49;
const kLayer = 51;

async function loadReader() {
  // The wasm module is copied beside this script by the program's build;
  // in the source tree it is found in node_modules.
  const candidates = [
    path.join(here, 'wasm', 'libredwg-web.js'),
    path.join(here, 'node_modules', '@mlightcad', 'libredwg-web', 'wasm', 'libredwg-web.js'),
  ];
  const found = candidates.find((file) => fs.existsSync(file));
  if (!found) fail(8, 'LibreDWG is not installed beside the converter');
  // A module that cannot be loaded (its .wasm file missing beside it, a
  // partial copy) is an installation to repair, not a damaged drawing.
  try {
    const { default: createModule } = await import(pathToFileURL(found).href);
    // The reader's own diagnostics would only fill the program's log.
    return await createModule({ print: () => {}, printErr: () => {} });
  } catch (e) {
    fail(8, `LibreDWG cannot be loaded: ${e?.message ?? e}`);
  }
}

// The entities of a block its owner chain reaches, against what the block
// declares. From 2004 on a block header declares its count of owned
// entities. Before, it names its first and last entity, and each entity
// names its neighbours (or, without links of its own, the entities one
// handle below and above it): a chain whose end is not its last entity, or
// whose link leads to no object, lost entities on the way. A block with
// nothing to walk is empty when it names no entity at all. Returns
// { read, declared, whole, inserted }: declared -1 when the file does not
// tell, inserted the blocks its INSERTs draw (null for a reference that
// leads nowhere). `linked`: the drawing is older than 2004, whose entities
// name their neighbours.
function ownedEntities(reader, data, block, limit, linked) {
  const header = reader.dwg_object_to_object_tio(block);
  const field = (name) => {
    const value = reader.dwg_dynapi_entity_value(header, name);
    return value.success ? value.data : 0;
  };
  const owned = field('num_owned');
  const declared = owned > 0 ? owned : -1;
  const firstRef = field('first_entity');
  const lastRef = field('last_entity');
  const end = lastRef ? reader.dwg_ref_get_object(lastRef) : 0;
  const inserted = [];
  let read = 0;
  let last = 0;
  let chained = true;
  for (let obj = reader.get_first_owned_entity(block); obj && read <= limit;
       obj = reader.get_next_owned_entity(block, obj)) {
    ++read;
    last = obj;
    const type = reader.dwg_object_get_type(obj);
    if (type === kInsert || type === kMinsert) {
      const ref = reader.dwg_dynapi_entity_value(reader.dwg_object_to_entity_tio(obj), 'block_header');
      const drawn = ref.success && ref.data ? reader.dwg_ref_get_object(ref.data) : 0;
      inserted.push(drawn && reader.dwg_object_get_type(drawn) === kBlockHeader ? drawn : null);
    }
    if (!linked || obj === end || !linksToALostEntity(reader, data, obj)) continue;
    chained = false;
    break;
  }
  if (declared >= 0) return { read, declared, whole: read === declared, inserted };
  if (!chained) return { read, declared, whole: false, inserted };
  if (read === 0) {
    // Empty, unless it names an entity, found or lost.
    const names = (ref) => ref && (reader.dwg_ref_get_object(ref) || reader.dwg_ref_get_absref(ref));
    return { read, declared, whole: !names(firstRef) && !names(lastRef), inserted };
  }
  // A chain broken on the way stops short of the last entity.
  return { read, declared, whole: !lastRef || (end !== 0 && end === last), inserted };
}

// Whether an entity of a drawing before 2004 names as its next one an
// entity that was not read. Entities without links of their own have their
// neighbours one handle above and below.
function linksToALostEntity(reader, data, obj) {
  const entity = reader.dwg_object_to_entity_tio(obj);
  const nolinks = reader.dwg_dynapi_common_value(entity, 'nolinks');
  if (!nolinks.success) return false;
  let next = 0n;
  if (nolinks.data) {
    next = reader.dwg_obj_get_handle_value(obj) + 1n;
  } else {
    const ref = reader.dwg_dynapi_common_value(entity, 'next_entity');
    if (ref.success && ref.data) next = BigInt(reader.dwg_ref_get_absref(ref.data));
  }
  return next !== 0n && !reader.dwg_resolve_handle_silent(data, next);
}

// Whether each layer of the drawing is switched off, by its handle (upper
// case hex, as DXF group 5 gives it). From 2000 on the layer's flags say
// so; before, R13 and R14 also mark it by a negative colour, as DXF does.
function layersOff(reader, data, linked) {
  const off = new Map();
  const count = reader.dwg_get_num_objects(data);
  for (let i = 0; i < count; ++i) {
    const obj = reader.dwg_get_object(data, i);
    if (!obj || reader.dwg_object_get_type(obj) !== kLayer) continue;
    const layer = reader.dwg_object_to_object_tio(obj);
    const flag = reader.dwg_dynapi_entity_value(layer, 'off');
    const color = reader.dwg_dynapi_entity_value(layer, 'color');
    const negative = linked && color.success && color.data && color.data.index < 0;
    off.set(reader.dwg_obj_get_handle_value(obj).toString(16).toUpperCase(),
            Boolean((flag.success && flag.data) || negative));
  }
  return off;
}

// Reads the drawing and ends the process (7, or 5 when nothing was read)
// when objects of it are lost: entities of the model or paper space, or of
// a block an INSERT there draws (and the blocks those draw, each once).
// Returns whether each layer is off (layersOff).
function checkWhole(reader) {
  const { error, data } = reader.dwg_read_file('/in.dwg');
  if (error >= kCriticalError || !data) {
    if (data) reader.dwg_free(data);
    fail(5, `damaged drawing (LibreDWG error ${error})`);
  }

  const limit = reader.dwg_get_num_objects(data);
  const version = reader.dwg_get_version_type(data);
  const linked = version < reader.Dwg_Version_Type.R_2004a.value;
  const unicode = version >= reader.Dwg_Version_Type.R_2007a.value;
  const spaces = [reader.dwg_model_space_object(data), reader.dwg_paper_space_object(data)];
  const pending = [...spaces];
  const checked = new Set();
  let lost = null;
  while (pending.length && !lost) {
    const block = pending.shift();
    if (!block || checked.has(block)) continue;
    checked.add(block);
    const { read, declared, whole, inserted } = ownedEntities(reader, data, block, limit, linked);
    if (!whole) {
      const name = spaces.includes(block) ? '' : blockName(reader, block, unicode);
      lost = `${read} ${declared} ${error}${name ? ` ${name}` : ''}`;
    } else if (inserted.includes(null)) {
      lost = `-1 -1 ${error}`;
    } else {
      pending.push(...inserted);
    }
  }
  if (!lost && (error & kLostObjects)) lost = `-1 -1 ${error}`;
  const off = lost ? null : layersOff(reader, data, linked);
  reader.dwg_free(data);
  if (lost) fail(7, `lost ${lost}`);
  // Counted whole, but read over bytes that are not the drawing's.
  if (error & kWrongCrc) fail(5, `wrong CRC (LibreDWG error ${error})`);
  return off;
}

// The edits that give each LAYER record of the DXF text the on/off state of
// its layer: { start, end, text } for the value line of its group 62, in
// the order of the file. One pass over the group pairs, which stops at the
// end of the layer table (the TABLES section comes before the entities).
// A record whose handle names no layer of the drawing is left on: the
// writer's sign tells nothing.
function layerEdits(dxf, off) {
  const edits = [];
  let pos = 0;
  const line = () => {
    const start = pos;
    let end = dxf.indexOf(10, pos);
    if (end < 0) end = dxf.length;
    pos = end + 1;
    if (end > start && dxf[end - 1] === 13) --end;
    return { start, end };
  };
  const text = ({ start, end }) => dxf.toString('latin1', start, end);
  let inLayerTable = false;
  let lastZero = '';
  let record = null;
  const finish = () => {
    if (!record?.colour) return;
    const { start, end } = record.colour;
    const value = Number.parseInt(text(record.colour), 10);
    if (!Number.isFinite(value) || value === 0) return;
    const magnitude = Math.abs(value);
    const wanted = off.get(record.handle) ? -magnitude : magnitude;
    if (wanted !== value) edits.push({ start, end, text: String(wanted).padStart(end - start) });
  };
  while (pos < dxf.length) {
    const code = text(line()).trim();
    const valueLine = line();
    if (code === '0') {
      const value = text(valueLine).trim();
      if (inLayerTable) {
        finish();
        record = value === 'LAYER' ? { handle: '', colour: null } : null;
        if (value === 'ENDTAB') break;
      }
      lastZero = value;
    } else if (code === '2' && lastZero === 'TABLE' && !inLayerTable && !record) {
      inLayerTable = text(valueLine).trim() === 'LAYER';
      lastZero = '';
    } else if (record && code === '5') {
      record.handle = text(valueLine).trim().toUpperCase().replace(/^0+(?=.)/, '');
    } else if (record && code === '62') {
      record.colour = valueLine;
    }
  }
  return edits;
}

// Writes the DXF text with the edits, the rest straight from the text it
// was read into: no second copy of a large drawing.
function writeDxf(output, dxf, edits) {
  const fd = fs.openSync(output, 'w');
  const write = (bytes) => {
    for (let at = 0; at < bytes.length;) at += fs.writeSync(fd, bytes, at, bytes.length - at);
  };
  try {
    let at = 0;
    for (const { start, end, text } of edits) {
      write(dxf.subarray(at, start));
      write(Buffer.from(text, 'latin1'));
      at = end;
    }
    write(dxf.subarray(at));
  } finally {
    fs.closeSync(fd);
  }
}

// The block's name for the message, on one line. Before 2007 names are in
// the drawing's code page, which comes out garbled: only a plain ASCII
// name is given then.
function blockName(reader, block, unicode) {
  const value = reader.dwg_dynapi_entity_value(reader.dwg_object_to_object_tio(block), 'name');
  const name = value.success && typeof value.data === 'string' ? value.data.replace(/\s+/g, ' ').trim() : '';
  return unicode || /^[\x20-\x7e]*$/.test(name) ? name : '';
}

async function main() {
  const [input, output] = process.argv.slice(2);
  if (!input || !output || process.argv.length !== 4) fail(2, 'usage: dwg2dxf INPUT.dwg OUTPUT.dxf');
  let bytes;
  try {
    bytes = fs.readFileSync(input);
  } catch (e) {
    fail(5, `cannot read the file: ${e.code ?? e.message}`);
  }
  const magic = bytes.subarray(0, 6).toString('latin1');
  // R1.x to R13 heads ("AC1.40", "AC2.10", "AC1009" …) are drawings too,
  // only too old for the reader.
  if (/^(AC[12]\.|MC0\.0|AC100\d|AC101[0-3])/.test(magic)) fail(4, `DWG version before R14 ${magic}`);
  if (!magic.startsWith('AC10')) fail(3, 'not a DWG file');
  if (!kVersions.has(magic)) fail(4, `unsupported DWG version ${magic}`);

  const reader = await loadReader();
  reader.FS.writeFile('/in.dwg', bytes);
  bytes = null;
  // The writer reports only its own errors, those of its reading never: the
  // drawing is read once on its own to learn them.
  let off;
  try {
    off = checkWhole(reader);
  } catch (e) {
    fail(5, `damaged drawing (${e.message ?? e})`);
  }
  let error;
  try {
    error = reader.dwg_write_dxf('/in.dwg', '/out.dxf');
  } catch (e) {
    fail(5, `damaged drawing (${e.message ?? e})`);
  }
  if (error >= kCriticalError || !reader.FS.analyzePath('/out.dxf', false).exists)
    fail(5, `damaged drawing (LibreDWG error ${error})`);
  const written = reader.FS.readFile('/out.dxf');
  reader.FS.unlink('/out.dxf');
  const dxf = Buffer.from(written.buffer, written.byteOffset, written.length);
  // A DXF without its end is what a reader that gave up half-way leaves.
  const tail = dxf.toString('latin1', Math.max(0, dxf.length - 32));
  if (!/\n\s*EOF\s*$/.test(tail)) fail(5, 'damaged drawing (the conversion stopped early)');
  const edits = layerEdits(dxf, off);
  try {
    writeDxf(output, dxf, edits);
  } catch (e) {
    fail(6, `cannot write the converted drawing: ${e.code ?? e.message}`);
  }
}

main().catch((e) => fail(5, `damaged drawing (${e?.message ?? e})`));
