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
// not be written. The reason goes to stderr as one line.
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

// LibreDWG's error bits at and above this one mean the drawing was not read.
const kCriticalError = 128;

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
  if (!magic.startsWith('AC10')) fail(3, 'not a DWG file');
  if (!kVersions.has(magic)) fail(4, `unsupported DWG version ${magic}`);

  const reader = await loadReader();
  reader.FS.writeFile('/in.dwg', bytes);
  bytes = null;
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
