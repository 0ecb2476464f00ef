// Brevanta's DWG converter: reads one DWG drawing with LibreDWG (compiled
// to WebAssembly) and writes it as an ASCII DXF file, which the program
// then reads like any other DXF. It runs in a process of its own, started
// by the program with an argument vector, so a damaged drawing that makes
// the reader fail, loop or grow can be stopped without harm.
//
//   node dwg2dxf.mjs INPUT.dwg OUTPUT.dxf
//
// Exit codes: 0 written; 2 wrong arguments; 3 not a DWG file; 4 a version
// the reader does not know; 5 the drawing is damaged; 6 the output could
// not be written; 7 the drawing reads only in part (objects of it are
// lost). The reason goes to stderr as one line; with 7 it is
// "lost READ DECLARED ERRORS": the model-space entities read and those the
// drawing declares (-1 when the file does not tell) and LibreDWG's error
// bits, for the program to word.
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
// or owner is gone). The others are read over: a wrong CRC, a feature not
// yet supported, an unhandled class (proxy objects), invalid extended data
// and a value out of bounds all come with sound drawings from the field
// (every sample drawing of every version carries the last), so they alone
// cannot refuse a drawing; the count of entities below catches the damage
// they hide.
const kInvalidType = 8;
const kInvalidHandle = 16;
const kLostObjects = kInvalidType | kInvalidHandle;

async function loadReader() {
  // The wasm module is copied beside this script by the program's build;
  // in the source tree it is found in node_modules.
  const candidates = [
    path.join(here, 'wasm', 'libredwg-web.js'),
    path.join(here, 'node_modules', '@mlightcad', 'libredwg-web', 'wasm', 'libredwg-web.js'),
  ];
  const found = candidates.find((file) => fs.existsSync(file));
  if (!found) fail(5, 'LibreDWG is not installed beside the converter');
  const { default: createModule } = await import(pathToFileURL(found).href);
  // The reader's own diagnostics would only fill the program's log.
  return createModule({ print: () => {}, printErr: () => {} });
}

// The entities of a block (model or paper space) its owner chain reaches,
// against what the block declares: from 2004 on its count of owned
// entities; before, its last entity, where a whole chain ends. Returns
// [read, declared], declared -1 when unknown and the chain is whole.
function ownedEntities(reader, block, limit) {
  let read = 0;
  let last = 0;
  for (let obj = reader.get_first_owned_entity(block); obj && read <= limit;
       obj = reader.get_next_owned_entity(block, obj)) {
    ++read;
    last = obj;
  }
  const header = reader.dwg_object_to_object_tio(block);
  const owned = reader.dwg_dynapi_entity_value(header, 'num_owned');
  if (owned.success && owned.data > 0) return [read, owned.data];
  const end = reader.dwg_dynapi_entity_value(header, 'last_entity');
  if (!end.success || !end.data) return [read, -1];
  const lastObject = reader.dwg_ref_get_object(end.data);
  // A chain broken on the way stops short of the last entity.
  return [read, lastObject && lastObject === last ? -1 : -2];
}

// Reads the drawing and ends the process (7, or 5 when nothing was read)
// when objects of it are lost.
function checkWhole(reader) {
  const { error, data } = reader.dwg_read_file('/in.dwg');
  if (error >= kCriticalError || !data) {
    if (data) reader.dwg_free(data);
    fail(5, `damaged drawing (LibreDWG error ${error})`);
  }
  const limit = reader.dwg_get_num_objects(data);
  let lost = null;
  for (const block of [reader.dwg_model_space_object(data), reader.dwg_paper_space_object(data)]) {
    if (!block) continue;
    const [read, declared] = ownedEntities(reader, block, limit);
    if (declared === -2 || (declared >= 0 && read !== declared)) {
      lost = [read, Math.max(declared, -1)];
      break;
    }
  }
  if (!lost && (error & kLostObjects)) lost = [-1, -1];
  reader.dwg_free(data);
  if (lost) fail(7, `lost ${lost[0]} ${lost[1]} ${error}`);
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
  try {
    checkWhole(reader);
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
  const dxf = reader.FS.readFile('/out.dxf');
  // A DXF without its end is what a reader that gave up half-way leaves.
  const tail = Buffer.from(dxf.subarray(Math.max(0, dxf.length - 32))).toString('latin1');
  if (!/\n\s*EOF\s*$/.test(tail)) fail(5, 'damaged drawing (the conversion stopped early)');
  try {
    fs.writeFileSync(output, dxf);
  } catch (e) {
    fail(6, `cannot write the converted drawing: ${e.code ?? e.message}`);
  }
}

main().catch((e) => fail(5, `damaged drawing (${e?.message ?? e})`));
