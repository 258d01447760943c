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
const DESKTOP = { width: 1366, height: 900 };
/* Addresses the walk opens on purpose to see them missing (status 404). */
const EXPECTED_MISSING = ['/no-such-page', '/problem?id=9999'];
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

  /* judgectl on the running server's database and settings. */
  judgectl(args) {
    return execFileSync(process.env.JUDGECTL || 'judgectl', args, {
      env: Object.assign({}, process.env, { XDG_CONFIG_HOME: path.join(this.folder, 'config') }),
      encoding: 'utf8',
    });
  }

  importProblems(args) { return this.judgectl(['problem', 'import', ...args]); }

  /* Judged submissions made now, written as the judge would. */
  addJudged(rows) {
    const script = [
      'import sqlite3, sys, json', 'from datetime import datetime',
      'now = datetime.now().strftime("%Y-%m-%d %H:%M:%S")',
      'con = sqlite3.connect(sys.argv[1])',
      'for user, pid, result in json.loads(sys.argv[2]):',
      '    con.execute("insert into solution (code, uid, pid, lang, result, ip, submitime, score)'
        + ' values (?,?,?,?,?,?,?,?)", ("x", user, pid, 0, result, "127.0.0.1", now, 100 if result == 4 else 0))',
      'con.commit()'].join('\n');
    execFileSync('python3', ['-c', script, path.join(this.folder, 'judge.db'), JSON.stringify(rows)]);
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
  // Chinese, as the pages are by default (a browser without a language
  // preference would get the English twins).
  const context = await browser.newContext({ viewport: DESKTOP, javaScriptEnabled: false, locale: 'zh-CN' });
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
  ['registration names the wrong character', registrationNamesTheCharacter],
  ['registration', registration],
  ['login failure keeps the name', loginFailureKeepsTheName],
  ['login', loginRepostsNothing],
  ['problem set', problemSet],
  ['problem page', problemPage],
  ['formulas and samples', formulasAndSamples],
  ['file picker', filePicker],
  ['submission', submission],
  ['submission confirmation', submissionConfirmation],
  ['status list', statusList],
  ['refused resubmission', refusedResubmission],
  ['draft kept after a refused submission', draftKeptAfterRefusal],
  ['pages have addresses', pagesHaveAddresses],
  ['unknown problem and address', unknownProblemAndAddress],
  ['waiting in the queue', waitingInQueue],
  ['judge starts', ({ server }) => server.startJudge()],
  ['status updates itself', statusUpdatesItself],
  ['correct program judged', correctProgramJudged],
  ['own program and compiler message', ownProgramAndMessage],
  ['administrator starts a match', administratorStartsMatch],
  ['wrong program judged', wrongProgramJudged],
  ['match control asks first', matchControlAsksFirst],
  ['texts after the end', textsAfterTheEnd],
  ['standings', standings],
  ['standings for each visitor', standingsForEachVisitor],
  ['organiser sections', organiserSections],
  ['English pages', englishPages],
  ['English walk', englishWalk],
  ['Chinese walk', chineseWalk],
  ['status list shows new submissions', statusListShowsNewSubmissions],
  ['program overlay', programOverlay],
  ['match with length and freeze', matchWithLengthAndFreeze],
  ['announcement', announcement],
  ['contestant sees the freeze and the announcement', contestantSeesFreeze],
  ['announcements on a phone', announcementsOnAPhone],
  ['lifting the freeze', liftingTheFreeze],
  ['standings of twelve problems fit a laptop', standingsFitALaptop],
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
  // The demo's past contest has ended.
  checks.ok((await visibleText(side)).includes('比赛已结束'), 'side panel shows the match state');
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

/* Both widths of the current page, the phone one as one screen. */
async function shootBoth(page, screenshots, name) {
  await shoot(page, screenshots, `desktop-${name}`);
  await page.setViewportSize(PHONE);
  await shoot(page, screenshots, `phone-${name}`);
  await page.setViewportSize(DESKTOP);
}

/* Back and Forward as the browser's buttons give them. Playwright's own
   wait for a new top document, which a move of the content frame never
   brings. */
async function historyBack(page) { await page.evaluate(() => window.history.back()); }
async function historyForward(page) { await page.evaluate(() => window.history.forward()); }

/* The posts a browser page sends while `action` runs. */
async function postsDuring(page, action) {
  const posts = [];
  const record = (request) => { if (request.method() === 'POST') posts.push(new URL(request.url()).pathname); };
  page.on('request', record);
  try { await action(); } finally { page.off('request', record); }
  return posts;
}

/* A refused name: the reason names the character, the name stays typed,
   and reloading the page that says so registers nothing. */
async function registrationNamesTheCharacter({ page, checks, password, screenshots }) {
  let main = await frameAt(page, 'main', '/reg');
  await main.fill('input[name=user]', '张三，李四');
  await main.fill('input[name=pass]', password);
  await main.fill('input[name=pass2]', password);
  // The page before shows a refusal too: wait for the new one.
  await Promise.all([main.waitForNavigation(), main.click('form.register button[type=submit]')]);
  main = await frameAt(page, 'main', '/reg');
  await main.waitForSelector('.notice.bad');
  const message = await main.textContent('.notice.bad p');
  checks.ok(message.includes('第 3 个字符是“，”') && message.includes('可以用字母、数字、下划线和汉字'),
    `the reason names the character and what is allowed: ${message}`);
  checks.equal(await main.inputValue('input[name=user]'), '张三，李四', 'the name typed stays in the form');
  checks.equal(await main.inputValue('input[name=pass]'), '', 'the password is not sent back');
  checks.ok(!main.url().includes(password), 'the address does not carry the password');
  const posts = await postsDuring(page, async () => {
    await main.evaluate(() => window.location.reload());
    main = await frameAt(page, 'main', '/reg');
    await main.waitForSelector('.notice.bad');
  });
  checks.equal(posts.join(' '), '', 'reloading the outcome posts nothing');
  await shootBoth(page, screenshots, 'registration-refused');
}

/* A wrong password: the side panel says so and keeps the name. */
async function loginFailureKeepsTheName({ page, checks, user, screenshots }) {
  let side = frameByName(page, 'side');
  await side.fill('input[name=username]', user);
  await side.fill('input[name=password]', 'not-the-password');
  await side.click('form.login button[type=submit]');
  side = await frameAt(page, 'side', '/left');
  await side.waitForSelector('.form-error');
  checks.ok((await side.textContent('.form-error')).includes('用户名或密码错误'), 'a failed login says why');
  checks.equal(await side.inputValue('input[name=username]'), user, 'the name stays in the form');
  checks.equal(await side.inputValue('input[name=password]'), '', 'the password field is empty');
  checks.ok(!side.url().includes('not-the-password'), 'the address does not carry the password');
  await shootBoth(page, screenshots, 'login-failed');
}

/* Logging in reloads the content frame (still on the registration
   outcome) by its address: nothing but the login itself is posted. */
async function loginRepostsNothing(walk) {
  const { page, checks, user } = walk;
  const posts = await postsDuring(page, async () => {
    const reloaded = page.waitForEvent('framenavigated', { predicate: (f) => f.name() === 'main', timeout: TIMEOUT });
    await login(walk);
    await reloaded;
    const main = await frameAt(page, 'main', '/reg');
    await main.waitForSelector('.notice');
  });
  checks.equal(posts.join(' '), '/check', 'logging in posts the login form only');
  const main = await frameAt(page, 'main', '/reg');
  const text = await visibleText(main);
  checks.ok(!text.includes('注册失败') && text.includes(`用户 ${user} 已创建`),
    'the content frame still shows the registration that succeeded');
}

/* Back after "提交过于频繁" shows the program typed; the language chosen
   is chosen on the next problem too. */
async function draftKeptAfterRefusal({ page, base, checks, screenshots }) {
  // A correct palindrome check: should a slow machine let the interval
  // pass, the one stored is judged 正确 like the walk's A+B, and the next
  // one, at once, is refused.
  const program = 't = int(input())\nfor _ in range(t):\n    s = input().strip()\n    print("YES" if s == s[::-1] else "NO")\n';
  let main = frameByName(page, 'main');
  await main.goto(base + '/problem?id=1002');
  for (let attempt = 0; ; ++attempt) {
    main = await frameAt(page, 'main', '/problem');
    await main.selectOption('select[name=lang]', { label: 'Python 3' });
    await main.fill('textarea[name=program]', program);
    await main.click('form.submit-card button[type=submit]');
    main = await frameAt(page, 'main', '/submit');
    await main.waitForSelector('text=/提交过于频繁|提交成功/');
    if ((await visibleText(main)).includes('提交过于频繁')) break;
    if (attempt > 0) throw new Error('a second submission at once was not refused');
    await historyBack(page);
  }
  const back = await main.getAttribute('a.back-to-problem', 'href');
  checks.equal(back, '/problem?id=1002', 'the refusal links back to the problem');
  await shootBoth(page, screenshots, 'submission-too-soon');
  await historyBack(page);
  main = await frameAt(page, 'main', '/problem');
  checks.equal(await main.inputValue('textarea[name=program]'), program, 'Back shows the program again');
  await main.goto(base + '/problem?id=1003');
  main = await frameAt(page, 'main', '/problem');
  const chosen = await main.$eval('select[name=lang]', (s) => s.options[s.selectedIndex].textContent);
  checks.equal(chosen, 'Python 3', 'the language chosen last is chosen on another problem');
  checks.equal(await main.inputValue('textarea[name=program]'), '', 'another problem has its own draft');
}

/* The address bar follows the content frame: reload, Back, Forward and a
   shared link all show the same page, with its title. */
async function pagesHaveAddresses({ page, base, checks, user, screenshots }) {
  await page.goto(base + '/');
  let main = await frameAt(page, 'main', '/right');
  checks.equal(new URL(page.url()).search, '', 'the welcome page is the plain home address');
  await main.click('nav.mainnav a[href="/problemset"]');
  main = await frameAt(page, 'main', '/problemset');
  await waitFor('the address of the problem set', async () => page.url() === base + '/?view=/problemset', TIMEOUT);
  checks.equal(await page.title(), '题目列表 · Orvak 评测系统', 'the home page shows the title of the content page');
  await main.click('text=A + B 问题');
  main = await frameAt(page, 'main', '/problem');
  await waitFor('the address of the problem', async () => page.url() === base + '/?view=/problem?id=1001', TIMEOUT);
  checks.ok((await page.title()).includes('A + B 问题'), `the problem's title: ${await page.title()}`);
  await page.reload();
  main = await frameAt(page, 'main', '/problem');
  checks.equal(new URL(main.url()).search, '?id=1001', 'F5 shows the same problem');
  await historyBack(page);
  main = await frameAt(page, 'main', '/problemset');
  await waitFor('Back to bring its address', async () => page.url() === base + '/?view=/problemset', TIMEOUT);
  checks.ok(true, 'Back shows the problem set with its address');
  await historyForward(page);
  await frameAt(page, 'main', '/problem');
  await waitFor('Forward to bring its address', async () => page.url().endsWith('/?view=/problem?id=1001'), TIMEOUT);
  checks.ok(true, 'Forward shows the problem again with its address');
  // A shared link to a filtered status list opens it as it was.
  const shared = base + '/?view=' + encodeURIComponent('/status?id=' + user + '&res=4');
  await page.goto(shared);
  main = await frameAt(page, 'main', '/status');
  const params = new URL(main.url()).searchParams;
  checks.ok(params.get('id') === user && params.get('res') === '4', `a shared link keeps the filters (${main.url()})`);
  await shootBoth(page, screenshots, 'address-status-filtered');
}

/* An unknown problem offers no form; an unknown address is a page of the
   site with its navigation, status 404. */
async function unknownProblemAndAddress({ page, base, checks, screenshots }) {
  await page.goto(base + '/?view=/problem?id=9999');
  const main = await frameAt(page, 'main', '/problem');
  checks.ok((await visibleText(main)).includes('题目不存在'), 'an unknown problem says 题目不存在');
  checks.equal(await main.locator('textarea, form.submit-card').count(), 0, 'and offers no submit form');
  await shootBoth(page, screenshots, 'problem-missing');
  const response = await page.goto(base + '/no-such-page');
  checks.equal(response.status(), 404, 'an unknown address answers 404');
  await checkPage(checks, page.mainFrame(), 'not-found page');
  checks.ok((await visibleText(page.mainFrame())).includes('页面不存在'), 'the not-found page says so');
  await shootBoth(page, screenshots, 'not-found');
  await page.goto(base + '/');
  await frameAt(page, 'main', '/right');
}

/* A second browser, logged in as `name` (registered first when new). */
async function visitorContext(browser, base, name, password, register) {
  const context = await browser.newContext({ viewport: DESKTOP, locale: 'zh-CN' });
  context.setDefaultTimeout(TIMEOUT);
  const page = await context.newPage();
  if (register) {
    await page.goto(base + '/reg');
    await page.fill('input[name=user]', name);
    await page.fill('input[name=pass]', password);
    await page.fill('input[name=pass2]', password);
    await page.click('form.register button[type=submit]');
    await page.waitForSelector('.notice.ok');
  }
  await page.goto(base + '/left');
  await page.fill('input[name=username]', name);
  await page.fill('input[name=password]', password);
  await page.click('form.login button[type=submit]');
  await page.waitForSelector('.who');
  return { context, page };
}

/* The own-row hint only with an own row; name and totals in view on a
   phone; the legend of "+2" / "-3". The demo's past contest (match 1)
   ranks its first contestant. */
async function standingsForEachVisitor({ browser, base, checks, server, password, screenshots }) {
  const hintShown = async (page) => page.isVisible('.own-row-hint');
  const newcomer = await visitorContext(browser, base, '旁观者', password, true);
  const ranked = await visitorContext(browser, base, server.logins.contestants.split(',')[0],
    server.logins.contestant_password, false);
  try {
    await newcomer.page.goto(base + '/standing?match=1');
    checks.ok(!(await hintShown(newcomer.page)), 'a user without a row is not told of a highlighted row');
    checks.ok(!(await newcomer.page.isVisible('.match-info a.download')), 'contestants get no download link');
    await ranked.page.goto(base + '/standing?match=1');
    checks.ok(await hintShown(ranked.page), 'a user with a row is told it is highlighted');
    checks.equal(await ranked.page.locator('#table1 tr.me').count(), 1, 'and the row is highlighted');
    const legend = await ranked.page.textContent('.cell-legend');
    checks.ok(legend.includes('+2') && legend.includes('-3'), 'the legend explains +2 and -3');
    await ranked.page.setViewportSize(PHONE);
    const inView = await ranked.page.evaluate(() => {
      const row = document.querySelector('#table1 tr.me');
      const cells = Array.from(row.cells);
      const seen = (cell) => { const r = cell.getBoundingClientRect(); return r.left >= 0 && r.right <= window.innerWidth + 0.5; };
      return [cells[1], cells[cells.length - 2], cells[cells.length - 1]].map(seen);
    });
    checks.equal(inView.join(' '), 'true true true', 'phone: name, total and time are in view');
    await shoot(ranked.page, screenshots, 'phone-standing-own-row');
    await ranked.page.setViewportSize(DESKTOP);
    await shoot(ranked.page, screenshots, 'desktop-standing-own-row');
  } finally {
    await newcomer.context.close();
    await ranked.context.close();
  }
}

/* The organiser's sections of /right and /faq: the administrator only. */
async function organiserSections({ page, browser, base, checks, user, password, screenshots }) {
  const organiserText = '组织者怎样开始比赛';
  await page.goto(base + '/faq');
  checks.ok((await visibleText(page.mainFrame())).includes(organiserText), 'the administrator sees the organiser section');
  await page.goto(base + '/right');
  checks.ok((await visibleText(page.mainFrame())).includes('组织者须知'), 'and the organiser notes on the welcome page');
  await shootBoth(page, screenshots, 'welcome-admin');
  const contestant = await visitorContext(browser, base, user, password, false);
  try {
    await contestant.page.goto(base + '/faq');
    checks.ok(!(await visibleText(contestant.page.mainFrame())).includes(organiserText), 'a contestant does not');
    await contestant.page.goto(base + '/right');
    checks.ok(!(await visibleText(contestant.page.mainFrame())).includes('组织者须知'), 'not on the welcome page either');
  } finally {
    await contestant.context.close();
  }
  await page.goto(base + '/');
  await frameAt(page, 'main', '/right');
}

/* English for a browser that prefers it; Chinese for one that prefers
   Chinese even when it accepts English too. */
async function englishPages({ browser, base, checks, screenshots }) {
  const english = await browser.newContext({ viewport: DESKTOP, locale: 'en-US',
    extraHTTPHeaders: { 'Accept-Language': 'en-US,en;q=0.9,zh-CN;q=0.5' } });
  english.setDefaultTimeout(TIMEOUT);
  try {
    const page = await english.newPage();
    await page.goto(base + '/');
    const side = await frameAt(page, 'side', '/left');
    let main = await frameAt(page, 'main', '/right');
    checks.ok((await visibleText(side)).includes('Log in'), 'English side panel');
    checks.ok((await visibleText(main)).includes('Welcome to the programming contest'), 'English welcome page');
    checks.equal(await page.title(), 'Welcome · Orvak Judge', 'English title on the home page');
    await checkPage(checks, main, 'English welcome page');
    await shootBoth(page, screenshots, 'english-home');
    for (const url of ['/problemset', '/problem?id=1001', '/status', '/standing', '/faq', '/reg', '/submit']) {
      await main.goto(base + url);
      main = await frameAt(page, 'main', url.split('?')[0]);
      await checkPage(checks, main, `English ${url}`);
      const chinese = (await main.evaluate(() => document.querySelector('header, h1').textContent)).match(/[\u4e00-\u9fff]/);
      checks.ok(!chinese, `English ${url}: heading and navigation in English`);
      if (url.startsWith('/problem?')) await shootBoth(page, screenshots, 'english-problem');
    }
  } finally {
    await english.close();
  }
  const chinese = await browser.newContext({ viewport: DESKTOP, locale: 'zh-CN',
    extraHTTPHeaders: { 'Accept-Language': 'zh-CN,zh;q=0.9,en;q=0.8' } });
  try {
    const page = await chinese.newPage();
    await page.goto(base + '/faq');
    checks.ok((await visibleText(page.mainFrame())).includes('常见问题'), 'a Chinese browser that accepts English gets Chinese');
  } finally {
    await chinese.close();
  }
}

/* ---- statements, English, live status, texts after the end ---- */

/* Han ideographs, CJK punctuation, kana and full-width forms. */
const CJK = /[\u2e80-\u9fff\uf900-\ufaff\ufe30-\ufe4f\uff00-\uffef]/;

/*
 * The text a page shows besides what users wrote: problem titles and
 * statements, user names, programs, announcements and samples are taken
 * out, the rest (navigation, headings, buttons, messages, verdicts) must
 * be in the page's language.
 */
async function ownText(frame, names) {
  return frame.evaluate((userNames) => {
    const copy = document.body.cloneNode(true);
    const userContent = ['.statement', '.problem-title', '.who', '.notice-list', 'pre', 'code',
      'a[href^="/problem?id="]', 'a[href^="/status?id="]', '[data-label="User"]', 'td.lead',
      '#table1 tbody td:nth-child(2)', '#table1 thead th a', '.meta dd', '.badge', 'title',
      'table.problems td:nth-child(2)', '[data-user]', '.problem-legend a', '#table1 th.problem'];
    copy.querySelectorAll(userContent.join(',')).forEach((node) => node.remove());
    const attributes = Array.from(copy.querySelectorAll('[title],[placeholder],[aria-label],[data-confirm],[alt]'))
      .map((node) => ['title', 'placeholder', 'aria-label', 'data-confirm', 'alt']
        .map((name) => node.getAttribute(name) || '').join(' ')).join(' ');
    // User names wherever they stand ("Signed in as ...").
    return userNames.reduce((text, name) => text.split(name).join(''), copy.innerText + ' ' + attributes);
  }, names || []);
}

async function checkEnglish(checks, frame, name, names) {
  const text = await ownText(frame, names);
  const found = text.match(CJK);
  const at = found ? text.slice(Math.max(0, found.index - 40), found.index + 40) : '';
  checks.ok(!found, `${name}: no Chinese outside what users wrote${found ? ` (…${at}…)` : ''}`);
}

/* Formulas typeset from the document root, every sample with its buttons. */
async function formulasAndSamples({ page, base, checks, server, screenshots }) {
  const fixtures = path.join(server.args.source, 'tests', 'judgectl', 'fixtures');
  server.importProblems([path.join(fixtures, 'fps', 'rendered-formulas.xml'), '--id', '2001']);
  server.importProblems([path.join(fixtures, 'kattis-languages'), '--id', '2002']);
  let main = frameByName(page, 'main');
  await main.goto(base + '/problem?id=2001');
  main = await frameAt(page, 'main', '/problem');
  await main.waitForSelector('.statement .katex');
  // Five formulas in the description and one in the input format, each
  // once (the site that exported them had rendered them twice beside it).
  checks.equal(await main.locator('.statement .katex').count(), 6, 'every formula is typeset, once');
  const untypeset = await main.$eval('.statement', (statement) => {
    const copy = statement.cloneNode(true);
    copy.querySelectorAll('.katex').forEach((node) => node.remove());
    return copy.textContent;
  });
  checks.ok(!untypeset.includes('$'), 'no formula is left as raw TeX');
  checks.equal(await main.locator('.sample pre').count(), 6, 'three samples, input and output each');
  checks.equal(await main.locator('.sample button.copy').count(), 6, 'each with its own copy button');
  const samples = await main.$$eval('.sample pre', (pres) => pres.map((pre) => pre.textContent));
  checks.equal(samples.join('|'), '1 2|3|5 <6|11|0 0|0', 'the samples in order, as written');
  await shootBoth(page, screenshots, 'problem-formulas');
  await main.goto(base + '/problem?id=2002');
  main = await frameAt(page, 'main', '/problem');
  await main.waitForSelector('.statement .katex');
  const latex = await main.textContent('.statement');
  checks.ok(latex.includes('It costs $5.'), 'a lone dollar stays text');
  checks.ok(!latex.includes('\\emph') && !latex.includes('``'), 'the LaTeX statement is converted');
  checks.equal(await main.locator('.statement figure img').count(), 1, 'with its illustration');
  checks.ok(await main.locator('.statement .katex-display').count() >= 1, 'display formulas stand apart');
  await shootBoth(page, screenshots, 'problem-latex');
}

/* A program file fills the text area. */
async function filePicker({ page, base, checks }) {
  let main = frameByName(page, 'main');
  await main.goto(base + '/problem?id=1003');
  main = await frameAt(page, 'main', '/problem');
  checks.ok(await main.isVisible('.file-pick input[type=file]'), 'the file picker stands beside the text area');
  const text = '#include <stdio.h>\nint main(void) { return 0; }\n';
  await main.setInputFiles('.file-pick input[type=file]', { name: 'prog.c', mimeType: 'text/x-c', buffer: Buffer.from(text) });
  await main.waitForFunction((expected) => document.querySelector('textarea[name=program]').value === expected, text);
  checks.ok(true, "the file's text fills the text area");
  await main.fill('textarea[name=program]', '');
  // The walk goes on from the first problem.
  await main.goto(base + '/problem?id=1001');
  await frameAt(page, 'main', '/problem');
}

/* After the end the pages say it has ended, not that it has not started. */
async function textsAfterTheEnd({ page, browser, base, checks, screenshots }) {
  let side = frameByName(page, 'side');
  page.once('dialog', (dialog) => dialog.accept());
  await Promise.all([side.waitForNavigation(), side.click('button[name=endmatch]')]);
  const context = await browser.newContext({ viewport: DESKTOP, locale: 'en-US',
    extraHTTPHeaders: { 'Accept-Language': 'en-US,en;q=0.9' } });
  context.setDefaultTimeout(TIMEOUT);
  try {
    const page = await context.newPage();
    await page.goto(base + '/?view=/problem?id=1001');
    const side = await frameAt(page, 'side', '/left');
    const main = await frameAt(page, 'main', '/problem');
    checks.ok((await visibleText(side)).includes('The match has ended'), 'the English panel says the match has ended');
    checks.ok((await visibleText(main)).includes('The match has ended.'), 'and so does the problem page');
    checks.ok(!(await visibleText(main)).includes('has not started'), 'not that it has not started');
    await shootBoth(page, screenshots, 'english-after-the-end');
  } finally {
    await context.close();
  }
  side = await frameAt(page, 'side', '/left');
  page.once('dialog', (dialog) => dialog.accept());
  await Promise.all([side.waitForNavigation(), side.click('button[name=startmatch]')]);
  side = await frameAt(page, 'side', '/left');
  await side.waitForSelector('button[name=endmatch]');
}

/* The pages a contestant sees, walked in each language at both widths. */
const WALK_PAGES = [['problemset', '/problemset'], ['problem', '/problem?id=2001'], ['problem-latex', '/problem?id=2002'],
  ['status', '/status'], ['standing', '/standing'], ['faq', '/faq'], ['reg', '/reg'],
  ['submit', '/submit'], ['showprog', '/showprog?id=1']];

/* Every page a contestant sees, in English, at both widths. */
async function englishWalk({ browser, base, checks, server, screenshots }) {
  const context = await browser.newContext({ viewport: DESKTOP, locale: 'en-US',
    extraHTTPHeaders: { 'Accept-Language': 'en-US,en;q=0.9' } });
  context.setDefaultTimeout(TIMEOUT);
  try {
    const page = await context.newPage();
    await page.goto(base + '/');
    let side = await frameAt(page, 'side', '/left');
    await checkEnglish(checks, side, 'English side panel, logged out');
    await side.fill('input[name=username]', server.logins.contestants.split(',')[1]);
    await side.fill('input[name=password]', server.logins.contestant_password);
    await side.click('form.login button[type=submit]');
    await side.waitForSelector('.who');
    side = await frameAt(page, 'side', '/left');
    await checkEnglish(checks, side, 'English side panel, logged in');
    const names = server.logins.contestants.split(',').concat([server.logins.admin, '测试选手', '旁观者']);
    await checkEnglish(checks, side, 'English side panel, logged in', names);
    for (const [name, url] of WALK_PAGES) {
      await frameByName(page, 'main').goto(base + url);
      const main = await frameAt(page, 'main', url.split('?')[0]);
      if (name.startsWith('problem-') || name === 'problem') await main.waitForSelector('.statement .katex');
      await checkPage(checks, main, `English ${name}`);
      await checkEnglish(checks, main, `English ${name}`, names);
      await shootBoth(page, screenshots, `english-walk-${name}`);
    }
    const main = await frameAt(page, 'main', '/showprog');
    await main.goto(base + '/status');
    await frameAt(page, 'main', '/status');
    const verdicts = await (frameByName(page, 'main')).$$eval('table.status .result', (r) => r.map((x) => x.textContent));
    checks.ok(verdicts.length > 0 && verdicts.every((v) => !CJK.test(v)), `English verdicts: ${verdicts.slice(0, 4).join(', ')}`);
  } finally {
    await context.close();
  }
}

/* The same pages in Chinese, the pages' own language, at both widths:
   a browser that prefers Chinese gets the plain templates. */
async function chineseWalk({ browser, base, checks, server, screenshots }) {
  const context = await browser.newContext({ viewport: DESKTOP, locale: 'zh-CN',
    extraHTTPHeaders: { 'Accept-Language': 'zh-CN,zh;q=0.9,en;q=0.8' } });
  context.setDefaultTimeout(TIMEOUT);
  try {
    const page = await context.newPage();
    await page.goto(base + '/');
    let side = await frameAt(page, 'side', '/left');
    await side.fill('input[name=username]', server.logins.contestants.split(',')[1]);
    await side.fill('input[name=password]', server.logins.contestant_password);
    await side.click('form.login button[type=submit]');
    await side.waitForSelector('.who');
    side = await frameAt(page, 'side', '/left');
    checks.equal(await side.evaluate(() => document.documentElement.lang), 'zh-CN', 'Chinese side panel, logged in');
    for (const [name, url] of WALK_PAGES) {
      await frameByName(page, 'main').goto(base + url);
      const main = await frameAt(page, 'main', url.split('?')[0]);
      if (name.startsWith('problem-') || name === 'problem') await main.waitForSelector('.statement .katex');
      await checkPage(checks, main, `Chinese ${name}`);
      checks.equal(await main.evaluate(() => document.documentElement.lang), 'zh-CN', `Chinese ${name}: the Chinese template`);
      const navigation = await main.$$eval('nav.mainnav a', (links) => links.map((a) => a.textContent.trim()));
      checks.equal(navigation.join(' '), '题目 状态 排名 帮助', `Chinese ${name}: the navigation in Chinese`);
      await shootBoth(page, screenshots, `chinese-walk-${name}`);
    }
  } finally {
    await context.close();
  }
}

/* An open first page of the status list shows new submissions of its
   filter by itself, from the answer that updates its rows. */
async function statusListShowsNewSubmissions({ browser, base, checks, server, screenshots }) {
  const name = server.logins.contestants.split(',')[2];
  const context = await browser.newContext({ viewport: DESKTOP, locale: 'en-US',
    extraHTTPHeaders: { 'Accept-Language': 'en-US,en;q=0.9' } });
  context.setDefaultTimeout(TIMEOUT);
  try {
    const watcher = await context.newPage();
    await watcher.goto(base + '/left');
    await watcher.fill('input[name=username]', name);
    await watcher.fill('input[name=password]', server.logins.contestant_password);
    await watcher.click('form.login button[type=submit]');
    await watcher.waitForSelector('.who');
    await watcher.goto(base + '/status');
    await watcher.evaluate(() => { window.notReloaded = true; });
    const filtered = await context.newPage();
    await filtered.goto(base + '/status?p=1004');
    await filtered.evaluate(() => { window.notReloaded = true; });
    const before = await filtered.locator('table.status tbody tr').count();
    // Another tab of the same contestant submits.
    const submitter = await context.newPage();
    await submitter.goto(base + '/problem?id=1002');
    await submitter.selectOption('select[name=lang]', { label: 'Python 3' });
    await submitter.fill('textarea[name=program]', 'print("NO")\n');
    await submitter.click('form.submit-card button[type=submit]');
    await submitter.waitForSelector('.confirmation');
    const id = (await submitter.textContent('.confirmation b')).trim();
    const shown = Date.now();
    await watcher.waitForSelector(`table.status tr[data-id="${id}"]`, { timeout: 15000 });
    checks.ok(true, `the new submission appears on the open list within 15 s (${Date.now() - shown} ms)`);
    checks.ok(await watcher.evaluate(() => window.notReloaded === true), 'without a reload');
    const row = watcher.locator(`table.status tr[data-id="${id}"]`);
    checks.equal(await watcher.locator('table.status tbody tr').first().getAttribute('data-id'), id, 'on top');
    checks.ok(await row.evaluate((r) => r.classList.contains('mine')), 'marked as the visitor\'s own');
    checks.equal((await row.locator('[data-label="User"]').textContent()).trim(), name, 'with its cells');
    checks.ok(!CJK.test(await row.locator('.result').textContent()), 'in the page\'s language');
    await shootBoth(watcher, screenshots, 'english-status-new-row');
    // A list filtered to another problem gets nothing.
    checks.equal(await filtered.locator(`tr[data-id="${id}"]`).count(), 0, 'a list of another problem does not show it');
    checks.equal(await filtered.locator('table.status tbody tr').count(), before, 'and keeps its rows');
  } finally {
    await context.close();
  }
}

/* On a phone every announcement can be read in full. */
async function announcementsOnAPhone({ page, base, checks, contestantPage, screenshots }) {
  let side = frameByName(page, 'side');
  for (const notice of ['Problem 3: the limit is 10^9, not 10^6. Please read the statement again before you submit.',
    '第 4 题的时间限制改为 2 秒，请重新提交。']) {
    await side.fill('textarea[name=notice]', notice);
    await Promise.all([side.waitForNavigation(), side.click('button[name=announce]')]);
    side = await frameAt(page, 'side', '/left');
  }
  await contestantPage.setViewportSize(PHONE);
  await contestantPage.goto(base + '/');
  const strip = await frameAt(contestantPage, 'side', '/left');
  const notices = await strip.$$eval('.notice-list li', (items) => items.map((li) => {
    const style = getComputedStyle(li);
    return { shown: style.display !== 'none', whole: li.scrollWidth <= li.clientWidth + 1 && style.textOverflow !== 'ellipsis' };
  }));
  checks.equal(notices.length, 3, 'phone: every announcement is listed');
  checks.ok(notices.every((n) => n.shown && n.whole), `phone: each one in full (${JSON.stringify(notices)})`);
  await shoot(contestantPage, screenshots, 'phone-announcements');
  await contestantPage.setViewportSize(DESKTOP);
}

/*
 * Twelve problems at 1366 x 900: letters head the columns, a legend names
 * them, and rank, name, solved and time stay in the card; narrower, the
 * table scrolls inside its card under the fixed columns.
 */
async function standingsFitALaptop({ page, base, checks, server, screenshots }) {
  const examples = path.join(server.args.source, 'examples');
  server.importProblems(['--id', '3001', ...['01-a-plus-b', '02-palindrome', '03-max-subarray',
    '04-maze', '05-prime-count'].map((name) => path.join(examples, name))]);
  const twelve = [1001, 1002, 1003, 1004, 1005, 2001, 2002, 3001, 3002, 3003, 3004, 3005];
  server.judgectl(['match', 'set', twelve.join(',')]);
  // A new start takes the new list.
  let side = frameByName(page, 'side');
  page.once('dialog', (dialog) => dialog.accept());
  await Promise.all([side.waitForNavigation(), side.click('button[name=startmatch]')]);
  side = await frameAt(page, 'side', '/left');
  await side.waitForSelector('button[name=endmatch]');
  // Not the first contestant: the walk without script submits as them
  // later, and a judged submission made now would be too recent for that.
  const users = server.logins.contestants.split(',').slice(1);
  const rows = [];
  users.forEach((user, u) => twelve.forEach((pid, p) => {
    if ((u + p) % 3 !== 0) rows.push([user, pid, (u + p) % 2 ? 4 : 6]);
  }));
  server.addJudged(rows);
  let main = frameByName(page, 'main');
  await main.goto(base + '/standing');
  main = await frameAt(page, 'main', '/standing');
  const heads = await main.$$eval('#table1 thead th.problem', (ths) => ths.map((th) => [th.textContent, th.title]));
  checks.equal(heads.map((h) => h[0]).join(''), 'ABCDEFGHIJKL', 'the problem columns are headed A to L in match order');
  checks.ok(heads[0][1].startsWith('1001 '), `with the title as the tooltip: ${heads[0][1]}`);
  checks.equal(await main.locator('.problem-legend li').count(), 12, 'a legend above names every letter');
  const fit = async () => main.evaluate(() => {
    const card = document.querySelector('.standings');
    const bounds = card.getBoundingClientRect();
    const row = document.querySelector('#table1 tbody tr');
    const cells = Array.from(row.cells);
    const inside = (cell) => {
      const r = cell.getBoundingClientRect();
      return r.left >= bounds.left - 0.5 && r.right <= bounds.right + 0.5 && r.right <= window.innerWidth + 0.5;
    };
    return {
      visible: [cells[0], cells[1], cells[cells.length - 2], cells[cells.length - 1]].map(inside),
      scrolls: card.scrollWidth > card.clientWidth,
      overflow: getComputedStyle(card).overflowX,
      rows: document.querySelectorAll('#table1 tbody tr').length,
    };
  });
  const laptop = await fit();
  checks.ok(laptop.rows >= users.length, `every contestant is ranked (${laptop.rows} rows)`);
  checks.equal(laptop.visible.join(' '), 'true true true true', '1366 x 900: rank, name, solved and time inside the card');
  checks.ok(!laptop.scrolls, '1366 x 900: twelve problems fit without scrolling');
  await shoot(page, screenshots, 'desktop-standing-twelve');
  await page.setViewportSize({ width: 820, height: 900 });
  const narrow = await fit();
  checks.ok(narrow.scrolls && narrow.overflow === 'auto', `narrower, the table scrolls inside its card (${narrow.overflow})`);
  await main.evaluate(() => { const card = document.querySelector('.standings'); card.scrollLeft = card.scrollWidth; });
  const scrolled = await fit();
  checks.equal(scrolled.visible.join(' '), 'true true true true', 'scrolled, rank, name, solved and time stay in view');
  await shoot(page, screenshots, 'narrow-standing-twelve');
  await page.setViewportSize(PHONE);
  await main.evaluate(() => { const card = document.querySelector('.standings'); card.scrollLeft = 0; });
  await shoot(page, screenshots, 'phone-standing-twelve');
  await page.setViewportSize(DESKTOP);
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
  checks.equal(await main.locator('tr:not(.mine) a.showprog').count(), 0, 'a contestant gets no links to programs of others');
  checks.equal(await first.locator('a.showprog').count(), 1, 'a contestant opens their own program');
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
async function wrongProgramJudged({ page, base, checks, server, wrongProgram, screenshots }) {
  const main = frameByName(page, 'main');
  await main.goto(base + '/problem?id=1001');
  await main.selectOption('select[name=lang]', { label: 'C (gcc)' });
  await main.fill('textarea[name=program]', wrongProgram);
  await main.click('form.submit-card button[type=submit]');
  const confirmation = await frameAt(page, 'main', '/submit');
  await confirmation.waitForSelector('text=提交成功');
  // The confirmation follows the verdict as it arrives, without a reload.
  await confirmation.evaluate(() => { window.notReloaded = true; });
  await confirmation.waitForSelector('.live-verdict[data-state=final]', { timeout: JUDGE_TIMEOUT });
  checks.equal((await confirmation.textContent('.live-verdict .result')).trim(), '答案错误',
    'the confirmation shows the verdict when it arrives');
  checks.ok(await confirmation.evaluate(() => window.notReloaded === true), 'without a reload');
  await shootBoth(page, screenshots, 'submitted-judged');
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
  page.once('dialog', (dialog) => dialog.accept());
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
  checks.ok((await visibleText(side)).includes('比赛已结束'), 'confirmed: the match has ended');
  let asked = '';
  page.once('dialog', (dialog) => { asked = dialog.message(); return dialog.accept(); });
  await Promise.all([side.waitForNavigation(), side.click('button[name=startmatch]')]);
  side = await frameAt(page, 'side', '/left');
  await side.waitForSelector('button[name=endmatch]');
  checks.ok(asked.includes('开始比赛'), `starting asks too: ${asked}`);
  checks.ok((await visibleText(side)).includes('比赛进行中'), 'started again after the question');
}

/* The standings of the match just restarted, and of the earlier ones: the
   demo's past contest is the oldest in the list of matches. */
async function standings({ page, base, checks, screenshots }) {
  await frameByName(page, 'main').goto(base + '/standing');
  let main = await frameAt(page, 'main', '/standing');
  const matches = await main.locator('.match-list a').count();
  checks.ok(matches >= 3, `the standings list every match started (${matches})`);
  checks.equal(await main.locator('.match-list a.shown').count(), 1, 'the match shown is marked');
  await Promise.all([main.waitForNavigation(), main.locator('.match-list a').last().click()]);
  main = await frameAt(page, 'main', '/standing');
  checks.ok((await main.textContent('.match-info')).includes('第 1 场比赛'), 'the earlier match is shown');
  const standingRows = await main.locator('#table1 tbody tr').count();
  checks.ok(standingRows >= 5, `standings rank the demo users (${standingRows} rows)`);
  checks.ok((await main.textContent('#table1 thead')).includes('AC数'), 'standings show the accepted count in this match mode');
  checks.ok(await main.isVisible('.match-info a.download'), 'the administrator may download the standings');
  await checkPage(checks, main, 'standings');
  await shoot(page, screenshots, 'desktop-standing');
}

/* A program from the status list, in the overlay. */
async function programOverlay({ page, checks, user, program, screenshots, submissionId }) {
  await frameByName(page, 'main').click('nav.mainnav a[href="/status"]');
  const main = await frameAt(page, 'main', '/status');
  const ours = main.locator(`table.status tbody tr[data-id="${submissionId}"]`);
  await ours.locator('a.showprog').click();
  await main.waitForSelector('.overlay pre.code');
  checks.equal((await main.textContent('.overlay pre.code:not(.message)')), program, 'overlay shows the submitted program as text');
  checks.equal(await main.locator('.overlay pre.code:not(.message) .line').count(), program.split('\n').length - 1,
    'every line of the program is numbered');
  const number = await main.$eval('.overlay pre.code .line', (line) => getComputedStyle(line, '::before').content);
  checks.ok(/counter\(line\)/.test(number), `the numbers stand beside the lines, outside the text (${number})`);
  checks.equal(new URL(main.url()).pathname, '/status', 'the status page stays open under the overlay');
  checks.ok((await main.textContent('.overlay .meta')).includes(user), 'overlay names the submitter');
  await shoot(page, screenshots, 'desktop-showprog');
  await main.press('body', 'Escape');
  await main.waitForSelector('.overlay', { state: 'detached' });
  checks.ok(true, 'overlay closes with Escape');
}

/* ---- contest: judging feedback, match clock, freeze, announcements ---- */

/* Both widths of what the page shows now. */
async function shootBoth(page, dir, name) {
  await shoot(page, dir, `desktop-${name}`);
  await page.setViewportSize(PHONE);
  await shoot(page, dir, `phone-${name}`);
  await page.setViewportSize(DESKTOP);
}

/* The confirmation names the submission, its problem and language, and links to it. */
async function submissionConfirmation(walk) {
  const { page, checks, screenshots } = walk;
  const main = await frameAt(page, 'main', '/submit');
  const text = (await main.textContent('.confirmation')).replace(/\s+/g, ' ').trim();
  const number = text.match(/第 (\d+) 号提交/);
  checks.ok(number, `the confirmation names the submission's number: ${text}`);
  checks.ok(text.includes('1001') && text.includes('A + B'), 'the confirmation names the problem');
  checks.ok(text.includes('C (gcc)'), 'the confirmation names the language');
  walk.submissionId = number ? number[1] : '';
  checks.equal(await main.locator(`.confirmation a[href="/showprog?id=${walk.submissionId}"]`).count(), 1,
    'the confirmation links to the submission');
  await shootBoth(page, screenshots, 'submitted');
}

/* No judge yet: the list says so and shows the place in the queue. */
async function waitingInQueue({ page, base, checks, screenshots, submissionId }) {
  await frameByName(page, 'main').goto(base + '/status');
  const main = await frameAt(page, 'main', '/status');
  checks.ok((await main.textContent('.judge-state')).includes('评测机离线'), 'the judge shows as offline');
  const row = main.locator(`table.status tbody tr[data-id="${submissionId}"]`);
  checks.ok(await row.evaluate((r) => r.classList.contains('mine')), 'the own row is highlighted');
  await waitFor('the queue position', async () => /排队第 \d+ 位/.test(await row.locator('.queue').textContent()), TIMEOUT);
  checks.ok(true, 'the waiting submission shows its place in the queue');
  await shootBoth(page, screenshots, 'status-waiting');
}

/* With the judge running, the open list turns the row final by itself. */
async function statusUpdatesItself({ page, base, checks, screenshots, submissionId }) {
  await frameByName(page, 'main').goto(base + '/status');
  const main = await frameAt(page, 'main', '/status');
  await main.evaluate(() => { window.notReloaded = true; });
  await main.waitForFunction(() => document.querySelector('.judge-state').classList.contains('online'),
    null, { timeout: JUDGE_TIMEOUT });
  checks.ok((await main.textContent('.judge-state')).includes('评测机在线'), 'the judge shows as online');
  await main.waitForFunction((id) => {
    const row = document.querySelector(`tr[data-id="${id}"]`);
    return row && row.getAttribute('data-state') === 'final';
  }, submissionId, { timeout: JUDGE_TIMEOUT });
  const row = main.locator(`tr[data-id="${submissionId}"]`);
  checks.equal((await row.locator('.result').textContent()).trim(), '正确', 'the row turned 正确 without a reload');
  checks.ok(await main.evaluate(() => window.notReloaded === true), 'the page was not reloaded');
  checks.equal((await row.locator('.queue').textContent()).trim(), '', 'a judged row has no queue place');
  await shootBoth(page, screenshots, 'status-live');
}

/* A program that does not compile: the contestant reads the compiler's message. */
async function ownProgramAndMessage({ page, base, checks, server, user, screenshots }) {
  let main = frameByName(page, 'main');
  await waitFor('the submission interval to pass', async () => {
    await main.goto(base + '/problem?id=1001');
    main = await frameAt(page, 'main', '/problem');
    await main.selectOption('select[name=lang]', { label: 'C (gcc)' });
    await main.fill('textarea[name=program]', 'int main( { return 0; }\n');
    await main.click('form.submit-card button[type=submit]');
    main = await frameAt(page, 'main', '/submit');
    if ((await visibleText(main)).includes('提交成功')) return true;
    await new Promise((resolve) => setTimeout(resolve, 2000));
    return false;
  }, 60000);
  checks.equal(await finalResult(page, base, server, user), '编译错误', 'the broken program is judged 编译错误');
  main = await frameAt(page, 'main', '/status');
  await main.locator('tr.mine a.showprog').first().click();
  await main.waitForSelector('.overlay pre.message');
  checks.ok((await main.textContent('.overlay pre.message')).includes('error'), 'the compiler message is shown');
  checks.ok((await main.textContent('.overlay pre.code:not(.message)')).includes('int main( {'), 'with the program');
  await shootBoth(page, screenshots, 'own-program');
  await main.press('body', 'Escape');
  // Another contestant's program stays closed.
  await main.goto(base + '/showprog?id=1');
  main = await frameAt(page, 'main', '/showprog');
  checks.ok((await visibleText(main)).includes('只能查看自己提交的程序'), "another contestant's program is not shown");
  checks.equal(await main.locator('pre.code').count(), 0, 'no program text of others');
}

/* The administrator starts a 90-minute match frozen from the start. */
async function matchWithLengthAndFreeze({ page, checks, screenshots }) {
  let side = frameByName(page, 'side');
  page.once('dialog', (dialog) => dialog.accept());
  await Promise.all([side.waitForNavigation(), side.click('button[name=endmatch]')]);
  side = await frameAt(page, 'side', '/left');
  await side.fill('input[name=length]', '90');
  await side.fill('input[name=freeze]', '90');
  let asked = '';
  page.once('dialog', (dialog) => { asked = dialog.message(); return dialog.accept(); });
  await Promise.all([side.waitForNavigation(), side.click('button[name=startmatch]')]);
  side = await frameAt(page, 'side', '/left');
  checks.ok(asked.includes('开始比赛'), 'starting asks first');
  await waitFor('the countdown', async () => /^01:[23]\d:\d\d$/.test((await side.textContent('.countdown')).trim()), TIMEOUT);
  checks.ok(true, 'the side panel counts the remaining time down');
  const times = (await side.textContent('.match-times')).replace(/\s+/g, ' ');
  checks.ok(/结束 \d\d-\d\d \d\d:\d\d/.test(times), `the side panel shows the end time: ${times}`);
  checks.ok((await side.textContent('.freeze')).includes('已封榜'), 'the side panel says the scoreboard is frozen');
  checks.equal(await side.locator('.panel.match').count(), 1, 'the side panel shows the match once');
  await shootBoth(page, screenshots, 'admin-countdown');
}

async function announcement({ page, checks }) {
  let side = frameByName(page, 'side');
  await side.fill('textarea[name=notice]', '第 1 题样例已更正 <b>请刷新</b>');
  await Promise.all([side.waitForNavigation(), side.click('button[name=announce]')]);
  side = await frameAt(page, 'side', '/left');
  checks.equal((await side.textContent('.notice-list li span')).trim(), '第 1 题样例已更正 <b>请刷新</b>',
    'the announcement shows as written');
  checks.equal(await side.locator('.notice-list b').count(), 0, 'markup in an announcement is not rendered');
}

/* A contestant, in a browser of their own, sees the notice and the frozen scoreboard. */
async function contestantSeesFreeze(walk) {
  const { browser, base, checks, server, screenshots, failures } = walk;
  const context = await browser.newContext({ viewport: DESKTOP, locale: 'zh-CN' });
  context.setDefaultTimeout(TIMEOUT);
  walk.contestantContext = context;
  const page = await context.newPage();
  page.on('pageerror', (error) => failures.push(`script error: ${error.message}`));
  walk.contestantPage = page;
  await page.goto(base + '/');
  let side = await frameAt(page, 'side', '/left');
  await side.fill('input[name=username]', server.logins.contestants.split(',')[0]);
  await side.fill('input[name=password]', server.logins.contestant_password);
  await side.click('form.login button[type=submit]');
  await side.waitForSelector('.who');
  side = await frameAt(page, 'side', '/left');
  checks.ok((await side.textContent('.notice-list')).includes('样例已更正'), "the contestant's panel lists the announcement");
  checks.ok((await side.textContent('.freeze')).includes('已封榜'), "the contestant's panel says the scoreboard is frozen");
  checks.equal(await side.locator('form[action="/left"]').count(), 0, 'a contestant gets no match controls');
  await frameByName(page, 'main').goto(base + '/standing');
  const main = await frameAt(page, 'main', '/standing');
  checks.ok((await main.textContent('.frozen-note')).includes('已封榜'), 'the standings say they are frozen');
  await shootBoth(page, screenshots, 'contestant-frozen');
}

async function liftingTheFreeze(walk) {
  const { page, base, checks, contestantPage } = walk;
  let side = frameByName(page, 'side');
  page.once('dialog', (dialog) => dialog.accept());
  await Promise.all([side.waitForNavigation(), side.click('button[name=unfreeze]')]);
  side = await frameAt(page, 'side', '/left');
  checks.equal(await side.locator('.freeze').count(), 0, 'the freeze is lifted');
  await frameByName(contestantPage, 'main').goto(base + '/standing');
  const main = await frameAt(contestantPage, 'main', '/standing');
  checks.equal(await main.locator('.frozen-note').count(), 0, 'contestants see the live standings again');
  await walk.contestantContext.close();
}

/* Phone width: the frame page and the content pages on their own. */
async function phoneWidths({ page, base, checks, screenshots }) {
  await page.setViewportSize(PHONE);
  await page.goto(base + '/');
  await frameAt(page, 'side', '/left');
  await frameAt(page, 'main', '/right');
  // The strip above the content is as tall as the panel: every control
  // in view, no empty band under them.
  const side = await frameAt(page, 'side', '/left');
  const fits = await side.waitForFunction(() => {
    const content = Math.ceil(document.body.getBoundingClientRect().height);
    return Math.abs(window.innerHeight - content) <= 1;
  }, null, { timeout: 5000 }).then(() => true, () => false);
  checks.ok(fits, 'phone: the side strip is as tall as the panel');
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
    if (response.status() === 404 && EXPECTED_MISSING.some((p) => response.url().endsWith(p))) return;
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
