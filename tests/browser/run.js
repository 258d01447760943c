#!/usr/bin/env node
'use strict';
/*
 * End-to-end test of the judge pages in headless Chromium.
 *
 * Starts its own judgeweb on a free loopback port with a temporary folder
 * (judge database, judge settings store, config.ini using the shipped
 * templates and document root), then walks through what a contestant and
 * the administrator do: register, log in through the side panel, read the
 * problem set and a problem, submit a program and find it waiting in the
 * status list; then starts judged on the same folder and waits for the
 * program to be judged "正确"; log in as the administrator, start a match,
 * submit a wrong program and wait for "答案错误", look at the standings and
 * open a program from the status list in the overlay. Screenshots of the
 * main pages at desktop and phone widths go into the folder given with
 * --screenshots.
 *
 * Usage: node run.js --judgeweb PATH --judged PATH --source REPO_ROOT --screenshots DIR
 */

const { spawn, spawnSync, execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');

const TIMEOUT = 30000;           // generous: the machine is shared and slow
const JUDGE_TIMEOUT = 120000;    // compiling and judging on a busy machine
const FINAL_RESULTS = ['正确', '格式错误', '答案错误', '时间超限', '内存超限', '运行时错误',
  '编译错误', '数据错误', '不符要求'];
const DESKTOP = { width: 1366, height: 860 };
const PHONE = { width: 390, height: 844 };

function parseArgs(argv) {
  const args = {};
  for (let i = 2; i < argv.length; i += 2) args[argv[i].replace(/^--/, '')] = argv[i + 1];
  for (const key of ['judgeweb', 'judged', 'source', 'screenshots']) {
    if (!args[key]) throw new Error(`missing --${key}`);
  }
  return args;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function httpStatus(url) {
  return new Promise((resolve) => {
    const request = http.get(url, (response) => { response.resume(); resolve(response.statusCode); });
    request.on('error', () => resolve(0));
    request.setTimeout(5000, () => { request.destroy(); resolve(0); });
  });
}

async function waitFor(what, condition, timeout) {
  const deadline = Date.now() + timeout;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/* Counts the checks; a failed one names the step it belongs to. */
class Checks {
  constructor() { this.passed = 0; this.failed = 0; this.step = null; }
  ok(condition, message) {
    if (condition) { this.passed += 1; console.log(`ok - ${message}`); }
    else {
      this.failed += 1;
      console.log(`not ok - ${this.step ? `[${this.step}] ` : ''}${message}`);
    }
  }
  equal(actual, expected, message) {
    this.ok(actual === expected, `${message} (expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)})`);
  }
}

/* Starts judgeweb on a demo-like folder of its own, and judged beside it. */
class Server {
  constructor(args, folder) {
    this.args = args;
    this.folder = folder;
    this.process = null;
    this.output = '';
    this.judge = null;
    this.judgeOutput = '';
  }

  async start() {
    const port = await freePort();
    const summary = execFileSync('python3', [
      path.join(this.args.source, 'scripts', 'make-demo.py'), this.folder,
      '--port', String(port), '--interval', '10', '--match-mode', '2',
      '--templates', path.join(this.args.source, 'etc', 'templates'),
      '--docroot', path.join(this.args.source, 'etc', 'docroot'),
    ], { encoding: 'utf8' });
    this.logins = {};
    for (const line of summary.split('\n')) {
      const i = line.indexOf('=');
      if (i > 0) this.logins[line.slice(0, i)] = line.slice(i + 1);
    }
    // judgeweb looks for ../etc/config.ini beside its own directory.
    const bin = path.join(this.folder, 'bin');
    fs.mkdirSync(bin, { recursive: true });
    const program = path.join(bin, 'judgeweb');
    fs.copyFileSync(this.args.judgeweb, program);
    fs.chmodSync(program, 0o755);
    fs.mkdirSync(path.join(this.folder, 'run'), { recursive: true });

    this.process = spawn(program, ['-e'], {
      cwd: this.folder,
      env: Object.assign({}, process.env, {
        XDG_CONFIG_HOME: path.join(this.folder, 'config'),
        JUDGEWEB_CONTROL_DIR: path.join(this.folder, 'run'),
      }),
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    this.process.stdout.on('data', (d) => { this.output += d; });
    this.process.stderr.on('data', (d) => { this.output += d; });
    this.exited = new Promise((resolve) => this.process.on('exit', resolve));
    let exitCode = null;
    this.exited.then((code) => { exitCode = code === null ? 'signal' : code; });

    this.base = `http://127.0.0.1:${port}`;
    await waitFor('judgeweb to answer', async () => {
      if (exitCode !== null) throw new Error(`judgeweb exited (${exitCode}):\n${this.output}`);
      return (await httpStatus(this.base + '/style.css')) === 200;
    }, TIMEOUT);
  }

  /*
   * judged on the same settings store and database. A first `judged --once`
   * tells whether the machine can isolate programs; where it cannot, the
   * judge runs this test's own programs without the sandbox.
   */
  async startJudge() {
    // As root the sandbox user must pass through the folder to the cache.
    fs.chmodSync(this.folder, 0o755);
    const args = ['--cache', path.join(this.folder, 'cache')];
    const env = Object.assign({}, process.env, { XDG_CONFIG_HOME: path.join(this.folder, 'config') });
    const probe = spawnSync(this.args.judged, ['--once', ...args], { env, encoding: 'utf8' });
    this.judgeOutput += probe.stderr || '';
    if (probe.status !== 0) {
      if (!/cannot set up the sandbox/.test(probe.stderr)) throw new Error(`judged cannot start:\n${probe.stderr}`);
      args.push('--no-sandbox');
    }
    this.judge = spawn(this.args.judged, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    this.judge.stderr.on('data', (d) => { this.judgeOutput += d; });
    this.judgeExited = new Promise((resolve) => this.judge.on('exit', resolve));
  }

  /* The judge's exit code, or 'killed' when it did not stop in time. */
  async stopJudge() {
    if (!this.judge) return null;
    if (this.judge.exitCode !== null || this.judge.signalCode) return this.judge.exitCode;
    this.judge.kill('SIGTERM');
    const stopped = await Promise.race([
      this.judgeExited.then(() => true),
      new Promise((resolve) => setTimeout(() => resolve(false), 30000)),
    ]);
    if (stopped) return this.judge.exitCode;
    this.judge.kill('SIGKILL');
    await this.judgeExited;
    return 'killed';
  }

  async stop() {
    await this.stopJudge();
    if (!this.process || this.process.exitCode !== null || this.process.signalCode) return;
    this.process.kill('SIGTERM');
    const stopped = await Promise.race([
      this.exited.then(() => true),
      new Promise((resolve) => setTimeout(() => resolve(false), 15000)),
    ]);
    if (!stopped) {
      this.process.kill('SIGKILL');
      await this.exited;
    }
  }
}

/* Text a visitor sees must never contain template tags. */
const TAG = /\{(if |ifnot |else |end |loop )?[A-Za-z][A-Za-z0-9]*(\.[A-Za-z]+)?\}/;

async function visibleText(frame) {
  return frame.evaluate(() => document.body.innerText);
}

async function checkPage(checks, frame, name) {
  const text = await visibleText(frame);
  const tag = text.match(TAG);
  checks.ok(!tag, `${name}: no template tag visible${tag ? ' (found ' + tag[0] + ')' : ''}`);
  const navigation = await frame.evaluate(() =>
    Array.from(document.querySelectorAll('nav.mainnav a')).map((a) => a.getAttribute('href')));
  checks.equal(navigation.join(' '), '/problemset /status /standing /faq', `${name}: navigation to every content page`);
}

function frameByName(page, name) {
  const frame = page.frame({ name });
  if (!frame) throw new Error(`no frame named ${name}`);
  return frame;
}

async function frameAt(page, name, pathname) {
  let frame = null;
  await waitFor(`${name} frame at ${pathname}`, async () => {
    frame = page.frame({ name });
    if (!frame) return false;
    const url = new URL(frame.url(), 'http://x');
    if (url.pathname !== pathname) return false;
    try {
      return await frame.evaluate(() => document.readyState === 'complete');
    } catch (e) {
      return false;          // navigated away while asking
    }
  }, TIMEOUT);
  return frame;
}

async function shoot(page, dir, name) {
  // Phone shots show one screen, as a phone does; desktop ones the whole page.
  const fullPage = page.viewportSize().width > PHONE.width;
  await page.screenshot({ path: path.join(dir, `${name}.png`), fullPage });
}

/* Login, submission and the status pager with script switched off. */
async function withoutScript(browser, base, logins, checks) {
  const context = await browser.newContext({ viewport: DESKTOP, javaScriptEnabled: false });
  context.setDefaultTimeout(TIMEOUT);
  try {
    const page = await context.newPage();
    await page.goto(base + '/');
    let side = await frameAt(page, 'side', '/left');
    const user = logins.contestants.split(',')[0];
    await side.fill('input[name=username]', user);
    await side.fill('input[name=password]', logins.contestant_password);
    await side.click('form.login button[type=submit]');
    await side.waitForSelector('.who');
    checks.equal((await side.textContent('.who')).trim(), user, 'no script: login through the side panel');

    let main = frameByName(page, 'main');
    await main.goto(base + '/problem?id=1002');
    main = await frameAt(page, 'main', '/problem');
    await main.selectOption('select[name=lang]', { label: 'Python 3' });
    await main.fill('textarea[name=program]', 'print("YES")\n');
    await main.click('form.submit-card button[type=submit]');
    main = await frameAt(page, 'main', '/submit');
    await main.waitForSelector('text=提交成功');
    checks.ok(true, 'no script: the submission form posts');
    await checkPage(checks, main, 'no script: submission page');

    await main.goto(base + '/status?id=' + encodeURIComponent(user));
    main = await frameAt(page, 'main', '/status');
    const row = main.locator('table.status tbody tr').first();
    checks.equal((await row.locator('.result').textContent()).trim(), '等待测评', 'no script: the new submission waits');
    await main.fill('form.pager input[name=page]', '2');
    await main.click('form.pager button[type=submit]');
    await main.waitForURL((url) => url.searchParams.get('page') === '2');
    main = await frameAt(page, 'main', '/status');
    checks.ok(true, 'no script: the pager form changes the page');
    await checkPage(checks, main, 'no script: status list');
  } finally {
    await context.close();
  }
}

/*
 * The walk through the pages, one named step at a time. Steps share one
 * browser page and the state in `walk`; each finds its frames afresh, so a
 * step reads on its own. A step that throws is reported by its name and
 * ends the walk, since the steps after it build on what it did.
 */
const STEPS = [
  ['home page', homePage],
  ['registration refuses markup', registrationRefusesMarkup],
  ['registration', registration],
  ['login', login],
  ['problem set', problemSet],
  ['problem page', problemPage],
  ['submission', submission],
  ['status list', statusList],
  ['refused resubmission', refusedResubmission],
  ['judge starts', ({ server }) => server.startJudge()],
  ['correct program judged', correctProgramJudged],
  ['administrator starts a match', administratorStartsMatch],
  ['wrong program judged', wrongProgramJudged],
  ['match control asks first', matchControlAsksFirst],
  ['standings', standings],
  ['program overlay', programOverlay],
  ['phone widths', phoneWidths],
  ['faq', faq],
  ['no script errors', noScriptErrors],
  ['judge stops', judgeStops],
  ['without script', (walk) => withoutScript(walk.browser, walk.base, walk.server.logins, walk.checks)],
];

/* Home page: the side panel beside the welcome page. */
async function homePage({ page, base, checks, screenshots }) {
  await page.goto(base + '/');
  const side = await frameAt(page, 'side', '/left');
  const main = await frameAt(page, 'main', '/right');
  checks.ok((await visibleText(side)).includes('比赛未开始'), 'side panel shows the match state');
  await checkPage(checks, main, 'welcome page');
  await shoot(page, screenshots, 'desktop-home');
  await page.setViewportSize(PHONE);
  await shoot(page, screenshots, 'phone-home-visitor');
  await page.setViewportSize(DESKTOP);
}

/* A user name carrying markup is refused at registration. */
async function registrationRefusesMarkup({ page, checks, password }) {
  await frameByName(page, 'side').click('a[href="/reg"]');
  const main = await frameAt(page, 'main', '/reg');
  await main.fill('input[name=user]', '<b>x</b>');
  await main.fill('input[name=pass]', password);
  await main.fill('input[name=pass2]', password);
  await main.click('form.register button[type=submit]');
  await main.waitForSelector('text=用户名存在非法字符');
  checks.equal(await main.locator('b', { hasText: 'x' }).count(), 0, 'markup in a user name is refused, not rendered');
}

async function registration({ page, checks, user, password }) {
  const main = await frameAt(page, 'main', '/reg');
  await main.fill('input[name=user]', user);
  await main.fill('input[name=pass]', password);
  await main.fill('input[name=pass2]', password);
  await main.click('form.register button[type=submit]');
  await main.waitForSelector('.notice.ok');
  checks.ok((await visibleText(main)).includes(`用户 ${user} 已创建`), 'registration confirms the new user');
  await checkPage(checks, main, 'registration page');
}

/* Login through the side panel. */
async function login({ page, checks, user, password }) {
  const side = frameByName(page, 'side');
  await side.fill('input[name=username]', user);
  await side.fill('input[name=password]', password);
  await side.click('form.login button[type=submit]');
  await side.waitForSelector('.who');
  checks.equal((await side.textContent('.who')).trim(), user, 'side panel shows the logged-in user');
}

async function problemSet({ page, checks, screenshots }) {
  await frameByName(page, 'main').click('nav.mainnav a[href="/problemset"]');
  const main = await frameAt(page, 'main', '/problemset');
  const rows = await main.locator('table.problems tbody tr').count();
  checks.equal(rows, 5, 'problem set lists the five problems of the match');
  await checkPage(checks, main, 'problem set');
  await shoot(page, screenshots, 'desktop-problemset');
}

async function problemPage({ page, checks, screenshots }) {
  await (await frameAt(page, 'main', '/problemset')).click('text=A + B 问题');
  const main = await frameAt(page, 'main', '/problem');
  checks.ok((await main.textContent('h1')).includes('A + B 问题'), 'problem page shows the title');
  checks.equal((await main.textContent('.sample pre')).trim(), '3 4', 'sample input in a monospace block');
  const languages = await main.$$eval('select[name=lang] option', (o) => o.map((x) => x.textContent));
  checks.equal(languages.join('|'), 'C (gcc)|C++ (g++)|Python 3', 'problem page offers the configured languages');
  await checkPage(checks, main, 'problem page');
  await shoot(page, screenshots, 'desktop-problem');
}

async function submission({ page, checks, program }) {
  let main = await frameAt(page, 'main', '/problem');
  await main.selectOption('select[name=lang]', { label: 'C (gcc)' });
  await main.fill('textarea[name=program]', program);
  await main.click('form.submit-card button[type=submit]');
  main = await frameAt(page, 'main', '/submit');
  await main.waitForSelector('text=提交成功');
  await checkPage(checks, main, 'submission page');
}

/* The status list shows the submission waiting to be judged. */
async function statusList({ page, checks, user, screenshots }) {
  await frameByName(page, 'main').click('nav.mainnav a[href="/status"]');
  const main = await frameAt(page, 'main', '/status');
  const first = main.locator('table.status tbody tr').first();
  checks.equal((await first.locator('td').nth(1).textContent()).trim(), user, 'newest submission is ours');
  checks.equal((await first.locator('.result').textContent()).trim(), '等待测评', 'it is waiting to be judged');
  checks.equal(await main.locator('a.showprog').count(), 0, 'a contestant gets no program links');
  await checkPage(checks, main, 'status list');
  await shoot(page, screenshots, 'desktop-status');
}

/* Submitting again at once is refused. */
async function refusedResubmission({ page, base, checks }) {
  const main = frameByName(page, 'main');
  await main.goto(base + '/submit');
  await main.waitForSelector('text=提交过于频繁');
  await checkPage(checks, main, 'refused submission');
}

/* The newest result of a user in the status list, once it is final. */
async function finalResult(page, base, server, user) {
  const main = frameByName(page, 'main');
  let result = '';
  try {
    await waitFor(`a verdict for ${user}`, async () => {
      await main.goto(base + '/status');
      const row = main.locator('table.status tbody tr', { hasText: user }).first();
      result = (await row.locator('.result').textContent()).trim();
      return FINAL_RESULTS.includes(result);
    }, JUDGE_TIMEOUT);
  } catch (e) {
    throw new Error(`${e.message} (last shown: ${result}); judged said:\n${server.judgeOutput}`);
  }
  return result;
}

/* The contestant's A+B, judged by judged. */
async function correctProgramJudged({ page, base, checks, server, user, screenshots }) {
  checks.equal(await finalResult(page, base, server, user), '正确', 'the correct program is judged 正确');
  await shoot(page, screenshots, 'desktop-status-judged');
}

/* The administrator submits a wrong A+B, which a running judge picks up. */
async function wrongProgramJudged({ page, base, checks, server, wrongProgram }) {
  const main = frameByName(page, 'main');
  await main.goto(base + '/problem?id=1001');
  await main.selectOption('select[name=lang]', { label: 'C (gcc)' });
  await main.fill('textarea[name=program]', wrongProgram);
  await main.click('form.submit-card button[type=submit]');
  await (await frameAt(page, 'main', '/submit')).waitForSelector('text=提交成功');
  checks.equal(await finalResult(page, base, server, server.logins.admin), '答案错误',
    'the wrong program is judged 答案错误');
}

/* The judge stops on SIGTERM; what is submitted afterwards waits. */
async function judgeStops({ checks, server }) {
  checks.equal(await server.stopJudge(), 0, 'judged stops cleanly on SIGTERM');
}

/* Administrator: log out, log in, start a match. */
async function administratorStartsMatch({ page, checks, server, screenshots }) {
  let side = frameByName(page, 'side');
  // Logging out (a form, posted) reloads the whole frame page.
  await Promise.all([page.waitForNavigation(), side.click('form.logout button[type=submit]')]);
  side = await frameAt(page, 'side', '/left');
  await side.waitForSelector('form.login');
  await side.fill('input[name=username]', server.logins.admin);
  await side.fill('input[name=password]', server.logins.admin_password);
  await side.click('form.login button[type=submit]');
  await side.waitForSelector('button[name=startmatch]');
  checks.equal((await side.textContent('.who')).trim(), '超级管理员', 'administrator is greeted as such');
  await side.click('button[name=startmatch]');
  await side.waitForSelector('button[name=endmatch]');
  checks.ok((await visibleText(side)).includes('比赛进行中'), 'match is running after start');
  await waitFor('match clock', async () => /^\d\d:\d\d:\d\d$/.test((await side.textContent('.clock')).trim()), TIMEOUT);
  checks.ok(true, 'side panel shows the running match clock');
  await shoot(page, screenshots, 'desktop-admin-home');
}

/* Ending or restarting a match asks first; cancelling changes nothing. */
async function matchControlAsksFirst({ page, checks }) {
  let side = frameByName(page, 'side');
  const answer = (accept) => page.once('dialog', (dialog) => {
    checks.ok(dialog.type() === 'confirm' && dialog.message().includes('结束比赛'),
      `the end button asks: ${dialog.message()}`);
    return accept ? dialog.accept() : dialog.dismiss();
  });
  answer(false);
  await side.click('button[name=endmatch]');
  // Nothing was sent: the panel is the same page, the match still runs.
  await side.waitForSelector('button[name=endmatch]');
  checks.ok((await visibleText(side)).includes('比赛进行中'), 'cancelled: the match still runs');
  answer(true);
  await Promise.all([side.waitForNavigation(), side.click('button[name=endmatch]')]);
  side = await frameAt(page, 'side', '/left');
  await side.waitForSelector('button[name=startmatch]');
  checks.ok((await visibleText(side)).includes('比赛未开始'), 'confirmed: the match has ended');
  await Promise.all([side.waitForNavigation(), side.click('button[name=startmatch]')]);
  side = await frameAt(page, 'side', '/left');
  await side.waitForSelector('button[name=endmatch]');
  checks.ok((await visibleText(side)).includes('比赛进行中'), 'started again without a question');
}

async function standings({ page, base, checks, screenshots }) {
  await frameByName(page, 'main').goto(base + '/standing');
  const main = await frameAt(page, 'main', '/standing');
  const standingRows = await main.locator('#table1 tbody tr').count();
  checks.ok(standingRows >= 5, `standings rank the demo users (${standingRows} rows)`);
  checks.ok((await main.textContent('#table1 thead')).includes('AC数'), 'standings show the accepted count in this match mode');
  await checkPage(checks, main, 'standings');
  await shoot(page, screenshots, 'desktop-standing');
}

/* A program from the status list, in the overlay. */
async function programOverlay({ page, checks, user, program, screenshots }) {
  await frameByName(page, 'main').click('nav.mainnav a[href="/status"]');
  const main = await frameAt(page, 'main', '/status');
  const ours = main.locator('table.status tbody tr', { hasText: user }).first();
  await ours.locator('a.showprog').click();
  await main.waitForSelector('.overlay pre.code');
  checks.equal((await main.textContent('.overlay pre.code')), program, 'overlay shows the submitted program as text');
  checks.equal(new URL(main.url()).pathname, '/status', 'the status page stays open under the overlay');
  checks.ok((await main.textContent('.overlay .meta')).includes(user), 'overlay names the submitter');
  await shoot(page, screenshots, 'desktop-showprog');
  await main.press('body', 'Escape');
  await main.waitForSelector('.overlay', { state: 'detached' });
  checks.ok(true, 'overlay closes with Escape');
}

/* Phone width: the frame page and the content pages on their own. */
async function phoneWidths({ page, base, checks, screenshots }) {
  await page.setViewportSize(PHONE);
  await page.goto(base + '/');
  await frameAt(page, 'side', '/left');
  await frameAt(page, 'main', '/right');
  await shoot(page, screenshots, 'phone-home-admin');
  for (const [name, url] of [['problemset', '/problemset'], ['problem', '/problem?id=1004'],
    ['status', '/status'], ['standing', '/standing'], ['faq', '/faq']]) {
    await page.goto(base + url);
    await page.waitForLoadState('load');
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    checks.ok(overflow <= 0, `phone: ${name} fits the screen width (overflow ${overflow}px)`);
    await shoot(page, screenshots, `phone-${name}`);
  }
  await page.setViewportSize(DESKTOP);
}

async function faq({ page, base, checks, screenshots }) {
  await page.goto(base + '/faq');
  await checkPage(checks, page.mainFrame(), 'faq');
  await shoot(page, screenshots, 'desktop-faq');
}

async function noScriptErrors({ checks, failures }) {
  checks.equal(failures.join('; '), '', 'no script errors and no failed requests');
}

async function openBrowser() {
  const { chromium } = require('playwright-core');
  // Each launch runs on a fresh, temporary profile of its own.
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

/* One desktop page that records script errors and failed requests. */
async function openPage(browser, failures) {
  const context = await browser.newContext({ viewport: DESKTOP, locale: 'zh-CN' });
  context.setDefaultTimeout(TIMEOUT);
  const page = await context.newPage();
  page.on('pageerror', (error) => failures.push(`script error: ${error.message}`));
  page.on('response', (response) => {
    if (response.status() >= 400) failures.push(`${response.status()} for ${response.url()}`);
  });
  return page;
}

async function run(args, checks) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'judgeweb-browser-'));
  const server = new Server(args, folder);
  let browser = null;
  try {
    fs.mkdirSync(args.screenshots, { recursive: true });
    await server.start();
    browser = await openBrowser();
    const failures = [];
    const walk = {
      browser,
      server,
      checks,
      failures,
      base: server.base,
      screenshots: args.screenshots,
      page: await openPage(browser, failures),
      user: '测试选手',
      password: 'pw-' + Date.now(),
      program: '#include <stdio.h>\nint main(void) { long long a, b; scanf("%lld %lld", &a, &b); printf("%lld\\n", a + b); return 0; }\n',
      wrongProgram: '#include <stdio.h>\nint main(void) { long long a, b; scanf("%lld %lld", &a, &b); printf("%lld\\n", a - b); return 0; }\n',
    };
    for (const [name, step] of STEPS) {
      checks.step = name;
      try {
        await step(walk);
      } catch (e) {
        throw new Error(`step "${name}" failed: ${e.stack || e}`);
      }
    }
    checks.step = null;
  } finally {
    if (browser) await browser.close().catch(() => {});
    await server.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

async function main() {
  const args = parseArgs(process.argv);
  const checks = new Checks();
  let error = null;
  try {
    await run(args, checks);
  } catch (e) {
    error = e;
    checks.failed += 1;
    console.log(`not ok - ${e.stack || e}`);
    if (/Cannot find module|Executable doesn't exist|ENOENT/.test(String(e))) {
      console.log('# the browser test needs scripts/install-browser-deps.sh');
    }
  }
  console.log(`${checks.passed} passed, ${checks.failed} failed`);
  process.exit(error || checks.failed ? 1 : 0);
}

main();
