// The browser's sound against the terminal's: the speaker's AudioWorklet, running the
// synthesis compiled to WebAssembly, rendered in an OfflineAudioContext for the click, the
// sweep and the tune's first phrase, sample by sample against the terminal's samples
// (tests/speaker/terminal_samples.txt, which the native tests keep true to the synthesis).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { assert, waitInPage } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const samplesFile = path.join(here, '../../tests/speaker/terminal_samples.txt');
const tuneFile = path.join(here, '../../data/tiletune.dmz');

// Each list: its tones (hundredths, Hz, ...), the stride of the kept samples, the run's length
// and the kept samples.
function terminalRuns() {
  const text = fs.readFileSync(samplesFile, 'utf8').replace(/^#.*\n/gm, '');
  return text.split(/^list /m).slice(1).map((block) => {
    const [name, ...rest] = block.split(/\s+/);
    const values = {};
    let key = null;
    for (const word of rest) {
      if (/^[a-z]+$/.test(word)) values[(key = word)] = [];
      else if (word !== '') values[key].push(Number(word));
    }
    return { name, tones: values.tones, stride: values.stride[0], length: values.length[0],
             samples: values.samples };
  });
}

// The whole shipped tune as one run, as the game plays it at its factor and octave: its
// phrases' rests are no tones, and the phrases follow each other.
function wholeTune() {
  const text = fs.readFileSync(tuneFile, 'utf8');
  const factor = Number(/factor\((\d+)\)/.exec(text)[1]);
  const octave = Number(/octave\((\d+)\)/.exec(text)[1]);
  const tones = [];
  for (const [, list] of text.matchAll(/notes\(\[([^\]]*)\]\)/g)) {
    const values = list.split(',').map(Number);
    for (let i = 0; i + 1 < values.length; i += 2) {
      if (values[i + 1] !== 0) tones.push(values[i] * factor, values[i + 1] * octave);
    }
  }
  let length = 0;
  for (let i = 0; i < tones.length; i += 2) length += tones[i] * 480;
  return { name: 'whole tune', tones, length: length + 32 };
}

const START = 300;  // the frame the run starts at, as the page schedules one ahead of the clock

// The run through the worklet as the page posts it, the first tone a new run and the rest
// following; the cone on as the page has it, or off.
async function browserRun(page, run, cone) {
  return page.evaluate(async ({ tones, length, start, cone }) => {
    const list = [];
    for (let i = 0; i < tones.length; i += 2) {
      list.push({ duration: tones[i], frequency: tones[i + 1], follows: i > 0, at: start });
    }
    const context = new OfflineAudioContext(1, start + length + 4096, 48000);
    const wasm = await (await fetch('speaker_synth.wasm')).arrayBuffer();
    await context.audioWorklet.addModule('pc_speaker_worklet.js');
    const node = new AudioWorkletNode(context, 'kavrin-pc-speaker', {
      numberOfInputs: 0, outputChannelCount: [1],
      processorOptions: { wasm, cone, tones: list },
    });
    node.connect(context.destination);
    const rendered = (await context.startRendering()).getChannelData(0);
    return Array.from(rendered, (x) => Math.round(x * 32768));
  }, { tones: run.tones, length: run.length, start: START, cone });
}

// Where each tone after the first starts, in samples from the run's start.
function joins(run) {
  const at = [];
  let offset = 0;
  for (let i = 0; i < run.tones.length; i += 2) {
    if (i > 0) at.push(offset);
    offset += run.tones[i] < 5 ? 144 : run.tones[i] * 480;
  }
  return at;
}

// The longest stretch of samples nearer zero than `level` within `reach` of `at`.
function longestQuiet(samples, at, reach, level) {
  let longest = 0, quiet = 0;
  for (let i = Math.max(0, at - reach); i < Math.min(samples.length, at + reach); i += 1) {
    quiet = Math.abs(samples[i]) < level ? quiet + 1 : 0;
    longest = Math.max(longest, quiet);
  }
  return longest;
}

const cases = [];

const title = "the worklet plays the terminal's samples for the click, the sweep and the tune, " +
              'with no dip where the tones join';
cases.push([title, async (ctx) => {
  const page = await ctx.browserContext.newPage();
  await page.goto(`${ctx.base}/probe/`);
  await waitInPage(page, () => window.AudioWorkletNode !== undefined, null, 'no AudioWorklet');
  const runs = [];
  for (const run of terminalRuns()) {
    const got = await browserRun(page, run, true);
    let worst = 0, worstAt = -1;
    run.samples.forEach((want, i) => {
      const diff = Math.abs(got[START + i * run.stride] - want);
      if (diff > worst) [worst, worstAt] = [diff, i * run.stride];
    });
    assert(worst <= 1, `${run.name}: sample ${worstAt} differs from the terminal's by ${worst}`);
    const outside = got.slice(0, START).concat(got.slice(START + run.length));
    assert(outside.every((s) => s === 0), `${run.name}: sound outside the run's own samples`);
    if (run.name === 'click') continue;  // ticks: pulses, with silence between them
    runs.push(run.name === 'tune' ? wholeTune() : run);
  }
  // No dip where one tone takes over from the one before: the raw wave, which has no stretch
  // near zero of its own, crosses zero there as quickly as at its own edges.
  for (const run of runs) {
    const raw = await browserRun(page, run, false);
    const dips = joins(run).filter((at) => longestQuiet(raw, START + at, 48, 1000) > 2);
    assert(dips.length === 0, `${run.name}: dips at the joins at samples ${dips.join(', ')}`);
  }
}]);

export default { name: 'speaker', cases };
