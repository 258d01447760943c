/* Small enhancements of the judge pages. Every page works without this
   script; it only adds comfort: the match clock, a pager that keeps the
   filters, the program overlay on the status list, copy buttons, the
   highlighting of the visitor's own line in the standings, and a question
   before a button that cannot be undone (ending or restarting a match);
   the home page's address and title following the content frame, drafts
   of programs kept in the browser, formulas typeset with KaTeX, a file
   picker for programs, line numbers of programs, and the status list and
   the submission's verdict following the judge. */
(function () {
  'use strict';

  var framed = false;
  try { framed = window.top !== window.self; } catch (e) { framed = true; }
  if (framed) document.documentElement.className += ' framed';

  /* The script's own words, in the language of the page (the English
     twins say lang="en"; everything else is the Chinese original). */
  var TEXTS = {
    zh: {
      pages: '分页', previous: '‹ 上一页', next: '下一页 ›', close: '关闭',
      copy: '复制', copied: '已复制', passwordsDiffer: '两次输入的密码不一致',
      backToProblem: '返回题目（程序已保留）', unreadable: '无法读取这个文件'
    },
    en: {
      pages: 'Pages', previous: '‹ Previous', next: 'Next ›', close: 'Close',
      copy: 'Copy', copied: 'Copied', passwordsDiffer: 'The two passwords differ',
      backToProblem: 'Back to the problem (your program is kept)', unreadable: 'This file cannot be read'
    }
  };
  function text(name) {
    var english = /^en\b/.test(document.documentElement.lang || '');
    return TEXTS[english ? 'en' : 'zh'][name];
  }

  function $(selector, root) { return (root || document).querySelector(selector); }
  function $all(selector, root) {
    return Array.prototype.slice.call((root || document).querySelectorAll(selector));
  }
  function pad(n) { return (n < 10 ? '0' : '') + n; }
  function formatDuration(ms) {
    var s = Math.max(0, Math.floor(ms / 1000));
    var h = Math.floor(s / 3600);
    return pad(h) + ':' + pad(Math.floor(s / 60) % 60) + ':' + pad(s % 60);
  }

  /* ---- side panel ---- */

  function sidePanel() {
    var body = document.body;
    if (!body.classList.contains('side')) return;

    var start = Number(body.getAttribute('data-start'));
    var clock = $('.clock:not(.countdown)');
    if (clock && start > 0) {
      var tick = function () { clock.textContent = formatDuration(Date.now() - start); };
      tick();
      window.setInterval(tick, 1000);
    }

    if (!framed) {
      // Opened on its own: links meant for the content frame stay here.
      $all('a[target=main]').forEach(function (a) { a.removeAttribute('target'); });
      return;
    }
    // Logging in or out and starting or ending a match change what the
    // content pages show, so the content frame follows the panel.
    var state = body.getAttribute('data-state');
    var key = 'judge.side.state';
    var previous = null;
    try { previous = window.sessionStorage.getItem(key); window.sessionStorage.setItem(key, state); } catch (e) { }
    if (previous !== null && previous !== state) {
      try {
        // Loaded again by its address (a GET): a page that a form led to
        // is never posted a second time.
        var main = window.parent.frames.main;
        if (main) main.location.replace(main.location.href);
      } catch (e) { }
    }
  }

  // On a phone the panel is a strip above the content (its short layout
  // holds up to 320px). The strip takes the height of what it holds: a
  // fixed one left an empty band under a logged-in contestant's one row
  // and hid the administrator's controls below the fold.
  function fitSideStrip() {
    if (!framed || window.name !== 'side' || !document.body.classList.contains('side')) return;
    var home;
    try {
      home = window.parent.document.body;
      if (!home.classList.contains('frames')) return;
    } catch (e) { return; }
    var strip = window.matchMedia('(max-height: 320px)');
    var fit = function () {
      if (!strip.matches) return;
      var height = Math.ceil(document.body.getBoundingClientRect().height);
      home.style.setProperty('--side-strip', Math.min(Math.max(height, 40), 320) + 'px');
    };
    fit();
    if (window.ResizeObserver) new ResizeObserver(fit).observe(document.body);
    if (strip.addEventListener) strip.addEventListener('change', fit);
  }

  /* ---- status list ---- */

  function query() {
    var params = {};
    window.location.search.replace(/^\?/, '').split('&').forEach(function (pair) {
      if (!pair) return;
      var i = pair.indexOf('=');
      var name = decodeURIComponent((i < 0 ? pair : pair.slice(0, i)).replace(/\+/g, ' '));
      var value = i < 0 ? '' : decodeURIComponent(pair.slice(i + 1).replace(/\+/g, ' '));
      params[name] = value;
    });
    return params;
  }

  function statusLink(params, page) {
    var parts = [];
    ['id', 'p', 'res', 'match'].forEach(function (name) {
      if (params[name]) parts.push(name + '=' + encodeURIComponent(params[name]));
    });
    parts.push('page=' + page);
    return '/status?' + parts.join('&');
  }

  function statusPage() {
    var pager = $('form.pager');
    if (!pager) return;
    var params = query();

    // The filter form shows the filters in force.
    var filters = $('form.filters');
    if (filters) {
      if (params.id) filters.elements.id.value = params.id;
      if (params.p) filters.elements.p.value = params.p;
      if (params.res === '4') filters.elements.res.checked = true;
    }
    ['id', 'p', 'res'].forEach(function (name) {
      if (!params[name]) return;
      var hidden = document.createElement('input');
      hidden.type = 'hidden'; hidden.name = name; hidden.value = params[name];
      pager.appendChild(hidden);
    });

    var current = parseInt(pager.getAttribute('data-current'), 10) || 1;
    var total = parseInt(pager.getAttribute('data-total'), 10) || 0;
    if (total > 1) {
      var nav = document.createElement('nav');
      nav.className = 'pager';
      nav.setAttribute('aria-label', text('pages'));
      var add = function (page, text) {
        var el;
        if (page === current && !text) {
          el = document.createElement('span'); el.className = 'current';
        } else {
          el = document.createElement('a'); el.href = statusLink(params, page);
        }
        el.textContent = text || String(page);
        nav.appendChild(el);
      };
      if (current > 1) add(current - 1, text('previous'));
      var from = Math.max(1, current - 3), to = Math.min(total, current + 3);
      if (from > 1) add(1);
      for (var p = from; p <= to; ++p) add(p);
      if (to < total) add(total);
      if (current < total) add(current + 1, text('next'));
      pager.parentNode.insertBefore(nav, pager);
    }

    $all('table.status tbody tr').forEach(markRow);
  }

  // A submission still being judged has no score yet, whatever the number
  // in the score column says; before the first match of this server run
  // the minutes count from 1970, which says nothing to a contestant.
  function markRow(row) {
    var score = $('td.score', row);
    var minute = $('td.minute', row);
    if (score) {
      var value = score.textContent.trim();
      if (row.getAttribute('data-state') === 'pending') score.textContent = '—';
      score.classList.toggle('score-ok', value === '+1' || value === '100');
      score.classList.toggle('score-bad', value === '-1');
    }
    if (minute) {
      var minutes = Number(minute.textContent.trim());
      if (!isNaN(minutes) && Math.abs(minutes) > 525600) minute.textContent = '-';
    }
  }

  /* ---- program overlay ---- */

  var overlay = null;
  function closeOverlay() {
    if (overlay) { overlay.parentNode.removeChild(overlay); overlay = null; }
  }
  function openOverlay(content) {
    closeOverlay();
    overlay = document.createElement('div');
    overlay.className = 'overlay';
    overlay.setAttribute('role', 'dialog');
    overlay.setAttribute('aria-modal', 'true');
    var box = document.createElement('div');
    box.className = 'overlay-box';
    var close = document.createElement('button');
    close.type = 'button';
    close.className = 'overlay-close';
    close.setAttribute('aria-label', text('close'));
    close.textContent = '×';
    close.addEventListener('click', closeOverlay);
    box.appendChild(close);
    box.appendChild(content);
    $all('pre.code:not(.message)', content).forEach(numberLines);
    overlay.appendChild(box);
    overlay.addEventListener('click', function (event) { if (event.target === overlay) closeOverlay(); });
    document.body.appendChild(overlay);
    close.focus();
  }
  function programLinks() {
    document.addEventListener('keydown', function (event) {
      if (event.key === 'Escape') closeOverlay();
    });
    document.addEventListener('click', function (event) {
      var link = event.target.closest ? event.target.closest('a.showprog') : null;
      if (!link || event.ctrlKey || event.metaKey || event.shiftKey || !window.fetch || !window.DOMParser) return;
      event.preventDefault();
      window.fetch(link.href, { credentials: 'same-origin' })
        .then(function (response) { return response.text(); })
        .then(function (html) {
          var doc = new DOMParser().parseFromString(html, 'text/html');
          var program = doc.getElementById('program');
          if (!program) throw new Error('no program');
          openOverlay(document.importNode(program, true));
        })
        .catch(function () { window.location.href = link.href; });
    });
  }

  /* ---- problem page ---- */

  // Every sample's input and output has a button of its own.
  function copyButtons() {
    if (!navigator.clipboard) return;
    $all('.sample').forEach(function (sample) {
      var pre = $('pre', sample);
      if (!pre) return;
      var button = document.createElement('button');
      button.type = 'button';
      button.className = 'copy';
      button.textContent = text('copy');
      button.addEventListener('click', function () {
        navigator.clipboard.writeText(pre.textContent).then(function () {
          button.textContent = text('copied');
          window.setTimeout(function () { button.textContent = text('copy'); }, 1500);
        });
      });
      sample.appendChild(button);
    });
  }

  // A program file fills the text area, so it can be checked before it
  // goes; only its text is sent, as typed text is.
  function filePicker() {
    var form = $('form.submit-card');
    var pick = form && $('.file-pick', form);
    if (!pick || !window.FileReader) return;
    var input = $('input[type=file]', pick);
    pick.hidden = false;
    input.addEventListener('change', function () {
      var file = input.files && input.files[0];
      if (!file) return;
      var reader = new FileReader();
      reader.onload = function () {
        form.elements.program.value = String(reader.result);
        form.elements.program.dispatchEvent(new Event('input'));
      };
      reader.onerror = function () { window.alert(text('unreadable')); };
      reader.readAsText(file);
    });
  }

  /* ---- formulas ---- */

  // Finds the formulas of a text: $…$ (opened by a dollar before a
  // non-blank, closed by one after a non-blank that no digit follows, so
  // "costs $5 and $6" stays text), $$…$$, \(…\) and \[…\]. A dollar that
  // closes nothing stays text.
  function formulaSpans(value) {
    var spans = [];
    var i = 0;
    while (i < value.length) {
      var found = null;
      if (value.charAt(i) === '\\' && (value.charAt(i + 1) === '(' || value.charAt(i + 1) === '[')) {
        var close = value.charAt(i + 1) === '(' ? '\\)' : '\\]';
        var end = value.indexOf(close, i + 2);
        if (end > i + 2) found = { from: i, to: end + 2, tex: value.slice(i + 2, end), display: close === '\\]' };
      } else if (value.charAt(i) === '\\') {
        i += 2;
        continue;
      } else if (value.substr(i, 2) === '$$') {
        var close2 = value.indexOf('$$', i + 2);
        if (close2 > i + 2) found = { from: i, to: close2 + 2, tex: value.slice(i + 2, close2), display: true };
      } else if (value.charAt(i) === '$' && /\S/.test(value.charAt(i + 1))) {
        for (var j = i + 2; j < value.length; ++j) {
          if (value.charAt(j) === '\\') { ++j; continue; }
          if (value.substr(j, 2) === '\n\n') break;
          if (value.charAt(j) === '$' && /\S/.test(value.charAt(j - 1)) && !/\d/.test(value.charAt(j + 1))) {
            found = { from: i, to: j + 1, tex: value.slice(i + 1, j), display: false };
            break;
          }
        }
      }
      if (found) { spans.push(found); i = found.to; } else { ++i; }
    }
    return spans;
  }

  function typesetText(node) {
    var value = node.nodeValue;
    var spans = formulaSpans(value);
    if (!spans.length) return;
    var fragment = document.createDocumentFragment();
    var at = 0;
    spans.forEach(function (span) {
      fragment.appendChild(document.createTextNode(value.slice(at, span.from)));
      var holder = document.createElement('span');
      holder.className = 'formula';
      try {
        window.katex.render(span.tex, holder, { displayMode: span.display, throwOnError: false });
      } catch (e) {
        holder.textContent = value.slice(span.from, span.to);
      }
      fragment.appendChild(holder);
      at = span.to;
    });
    fragment.appendChild(document.createTextNode(value.slice(at)));
    node.parentNode.replaceChild(fragment, node);
  }

  // The statement's formulas, typeset where they stand; samples, code and
  // what is already typeset are left alone.
  function formulas() {
    if (!window.katex) return;
    $all('.statement').forEach(function (root) {
      var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
        acceptNode: function (node) {
          var skip = node.parentNode.closest('pre, code, script, style, textarea, .katex, .dollar');
          return skip ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
        }
      });
      var nodes = [];
      while (walker.nextNode()) nodes.push(walker.currentNode);
      nodes.forEach(typesetText);
    });
  }

  /* ---- program view ---- */

  // Line numbers beside a program, outside its text: copying the program
  // copies the program only.
  function numberLines(pre) {
    if (pre.classList.contains('numbered')) return;
    var target = $('code', pre) || pre;
    var lines = target.textContent.split('\n');
    var finalBreak = lines.length > 1 && lines[lines.length - 1] === '';
    if (finalBreak) lines.pop();
    target.textContent = '';
    lines.forEach(function (line, index) {
      var span = document.createElement('span');
      span.className = 'line';
      span.textContent = line + (index < lines.length - 1 || finalBreak ? '\n' : '');
      target.appendChild(span);
    });
    pre.classList.add('numbered');
  }

  function programLines() {
    $all('#program pre.code:not(.message)').forEach(numberLines);
  }

  /* ---- standings ---- */

  function standings() {
    var table = document.getElementById('table1');
    if (!table) return;
    var me = (document.body.getAttribute('data-user') || '');
    $all('tbody tr', table).forEach(function (row) {
      var cells = row.cells;
      if (cells.length > 1 && me && cells[1].textContent === me) row.classList.add('me');
      // Without a match started the time counts from 1970: say nothing.
      var time = cells[cells.length - 1];
      if (time && Math.abs(Number(time.textContent)) > 525600) time.textContent = '-';
      for (var i = 2; i < cells.length - 2; ++i) {
        var text = cells[i].textContent;
        if (text.charAt(0) === '+') cells[i].classList.add('cell-ok');
        else if (/^-\d/.test(text)) cells[i].classList.add('cell-bad');
      }
    });
  }

  /* ---- registration ---- */

  function registration() {
    var form = $('form.register');
    if (!form || !form.elements.pass2) return;
    var check = function () {
      form.elements.pass2.setCustomValidity(
        form.elements.pass.value === form.elements.pass2.value ? '' : text('passwordsDiffer'));
    };
    form.elements.pass.addEventListener('input', check);
    form.elements.pass2.addEventListener('input', check);
  }

  /* ---- addresses: the home page shows the content page's own ---- */

  // The pages the home page reopens from "/?view=", as the server takes
  // them: only these, and the query only where the page reads one.
  var CONTENT_PAGES = ['/right', '/faq', '/problemset', '/reg', '/problem', '/status', '/standing', '/showprog'];
  var QUERY_PAGES = ['/problem', '/status', '/standing', '/showprog'];

  function homeAddress(location) {
    var path = location.pathname;
    if (CONTENT_PAGES.indexOf(path) < 0) return null;
    if (path === '/right') return '/';
    var view = path + (QUERY_PAGES.indexOf(path) >= 0 ? location.search : '');
    // "/", "?" and "=" stay readable; "&" and the rest are encoded.
    return '/?view=' + encodeURIComponent(view)
      .replace(/%2F/g, '/').replace(/%3F/g, '?').replace(/%3D/g, '=');
  }

  // The content frame keeps the address bar and the title of the home
  // page in step with what it shows, so a reload, a bookmark or a shared
  // link opens the same page, and Back and Forward (which move the frame)
  // bring their address along. Pages with no address of their own (the
  // answer to a submission, a missing page) leave the address as it was.
  function followAddress() {
    if (!framed || window.name !== 'main') return;
    var home;
    try {
      home = window.parent;
      if (home.location.pathname !== '/') return;
      home.document.title = document.title;
    } catch (e) { return; }
    var address = homeAddress(window.location);
    if (!address) return;
    try {
      if (home.location.pathname + home.location.search !== address) {
        home.history.replaceState(home.history.state, '', address);
      }
    } catch (e) { }
  }

  /* ---- drafts of programs ---- */

  var DRAFT_PREFIX = 'judge.draft.';
  var LANGUAGE_KEY = 'judge.lang';

  function localStore() {
    try { return window.localStorage; } catch (e) { return null; }
  }

  // The program typed for a problem stays in this browser until it is
  // changed, so Back after a refused submission (or a reload) shows it
  // again; the language chosen last is preselected on every problem.
  function programDrafts() {
    var form = $('form.submit-card');
    var storage = localStore();
    if (!form || !form.elements.program || !storage) return;
    var key = DRAFT_PREFIX + (form.elements.probid ? form.elements.probid.value : '');
    var program = form.elements.program;
    var language = form.elements.lang;
    try {
      var draft = storage.getItem(key);
      if (!program.value && draft) program.value = draft;
      var chosen = storage.getItem(LANGUAGE_KEY);
      if (language && chosen !== null) {
        for (var i = 0; i < language.options.length; ++i) {
          if (language.options[i].value === chosen) { language.selectedIndex = i; break; }
        }
      }
    } catch (e) { }
    var save = function () {
      try {
        if (program.value) storage.setItem(key, program.value);
        else storage.removeItem(key);
        if (language) storage.setItem(LANGUAGE_KEY, language.value);
      } catch (e) { }      // full or forbidden: the draft is a comfort only
    };
    program.addEventListener('input', save);
    if (language) language.addEventListener('change', save);
    form.addEventListener('submit', save);
  }

  // Logging out leaves no program behind for the next user of the browser.
  function forgetDraftsAtLogout() {
    var form = $('form.logout');
    var storage = localStore();
    if (!form || !storage) return;
    form.addEventListener('submit', function () {
      try {
        for (var i = storage.length - 1; i >= 0; --i) {
          var name = storage.key(i);
          if (name && name.indexOf(DRAFT_PREFIX) === 0) storage.removeItem(name);
        }
      } catch (e) { }
    });
  }

  // After a refused submission, the way back to the problem, whose draft
  // still holds the program.
  function backToProblem() {
    var notice = $('.notice.warn:not([hidden]), .notice.bad:not([hidden])');
    if (!notice || !document.referrer || !$('body.page')) return;
    var from;
    try { from = new URL(document.referrer); } catch (e) { return; }
    if (from.origin !== window.location.origin || from.pathname !== '/problem') return;
    if (window.location.pathname !== '/submit') return;
    var p = document.createElement('p');
    var link = document.createElement('a');
    link.href = from.pathname + from.search;
    link.className = 'back-to-problem';
    link.textContent = text('backToProblem');
    p.appendChild(link);
    notice.appendChild(p);
  }

  /* ---- standings: the hint about the visitor's own row ---- */

  function ownRowHint() {
    var hint = $('.own-row-hint');
    if (hint && $('#table1 tbody tr.me')) hint.hidden = false;
  }

  /* ---- confirmation ---- */

  function confirmations() {
    // A button with data-confirm asks first; cancelling sends nothing.
    document.addEventListener('click', function (event) {
      var button = event.target.closest ? event.target.closest('[data-confirm]') : null;
      if (button && !window.confirm(button.getAttribute('data-confirm'))) event.preventDefault();
    });
  }

  /* ---- contest: match countdown, live status rows, notices ---- */

  // Server time minus this browser's time, from the page's data-now.
  function serverOffset() {
    var now = Number(document.body.getAttribute('data-now'));
    return now > 0 ? now - Date.now() : 0;
  }

  function getLive(ids, extra) {
    if (!window.fetch) return Promise.reject(new Error('no fetch'));
    // The browser revalidates with If-None-Match; an unchanged answer is a 304.
    return window.fetch('/live?ids=' + ids.join(',') + (extra || ''), { credentials: 'same-origin' })
      .then(function (response) {
        if (!response.ok) throw new Error('live ' + response.status);
        return response.json();
      });
  }

  function matchCountdown() {
    var body = document.body;
    var countdown = $('.countdown');
    var end = Number(body.getAttribute('data-end'));
    if (!body.classList.contains('side') || !countdown || !(end > 0)) return;
    var offset = serverOffset();
    var timer = null;
    var tick = function () {
      var left = end - (Date.now() + offset);
      countdown.textContent = formatDuration(left);
      countdown.classList.toggle('ending', left < 5 * 60000);
      if (left <= 0) {
        // The match has ended by itself: the panel shows it, and the
        // content frame follows through the state change.
        window.clearInterval(timer);
        window.setTimeout(function () { window.location.reload(); }, 1500);
      }
    };
    tick();
    timer = window.setInterval(tick, 1000);
  }

  function sideNotices() {
    var body = document.body;
    if (!body.classList.contains('side')) return;
    var notice = Number(body.getAttribute('data-notice')) || 0;
    var running = /-running$/.test(body.getAttribute('data-state') || '');
    var end = Number(body.getAttribute('data-end')) || 0;
    // A new announcement, or a match started, ended or re-planned elsewhere,
    // reloads the panel; between them a poll costs one small request.
    // Never while someone types into the panel (a login, a notice, a plan):
    // the reload waits for the next poll after the form is left alone.
    var typing = function () {
      return $all('input[type=text], input[type=password], input[type=number], ' +
        'input[type=datetime-local], textarea').some(function (field) {
        return field.value !== '' || field === document.activeElement;
      });
    };
    var poll = function () {
      if (document.hidden || typing()) return;
      getLive([]).then(function (live) {
        if (live.notice !== notice || live.match.running !== running || live.match.end !== end) {
          window.location.reload();
        }
      }).catch(function () { });
    };
    window.setInterval(poll, 15000);
  }

  function updateRow(row, data) {
    var result = $('.result', row);
    var queue = $('.queue', row);
    var score = $('td.score', row);
    if (result) {
      result.textContent = data.result;
      result.style.color = data.color;
      result.setAttribute('data-color', data.color);
    }
    if (queue) queue.textContent = data.queue || '';
    row.setAttribute('data-state', data.state);
    if (data.state !== 'final') return;
    if (score) {
      score.textContent = data.score || '';
      score.classList.toggle('score-ok', data.score === '100' || data.score === '+1');
      score.classList.toggle('score-bad', data.score === '-1');
    }
    var etime = $('[data-cell=etime]', row);
    var mem = $('[data-cell=mem]', row);
    if (etime) etime.textContent = data.etime || '';
    if (mem) mem.textContent = data.mem || '';
    row.classList.add('updated');
  }

  // A new submission's row, made from the page's model row and filled
  // with the cells the server computed for this visitor.
  function newRow(model, data) {
    var row = model.content.firstElementChild.cloneNode(true);
    var cell = function (name) { return $('[data-cell=' + name + ']', row); };
    row.className = (data.row || '') + ' fresh';
    row.setAttribute('data-id', String(data.id));
    cell('id').textContent = String(data.id);
    cell('user').textContent = data.user;
    cell('user').href = '/status?id=' + encodeURIComponent(data.user);
    cell('pid').textContent = data.pid;
    cell('pid').href = '/problem?id=' + encodeURIComponent(data.pid);
    cell('probName').textContent = data.probName;
    if (data.program) {
      var link = document.createElement('a');
      link.className = 'showprog fancybox.ajax';
      link.href = 'showprog?id=' + data.id;
      link.textContent = data.lang;
      cell('lang').appendChild(link);
    } else {
      cell('lang').textContent = data.lang;
    }
    cell('time').textContent = data.time;
    cell('m').textContent = data.m;
    updateRow(row, data);
    row.classList.remove('updated');
    markRow(row);
    return row;
  }

  // New submissions of the list's filter go on top of the first page; the
  // page keeps its length.
  function addFreshRows(table, rows) {
    var model = document.getElementById('status-row');
    var body = $('tbody', table);
    if (!model || !model.content || !body || !rows.length) return;
    // Under the withheld list's message row, if there is one; newest first.
    var note = $('tr[data-id=""]', body);
    var anchor = note ? note.nextSibling : body.firstChild;
    rows.forEach(function (data) {
      if (!$('tr[data-id="' + data.id + '"]', body)) body.insertBefore(newRow(model, data), anchor);
    });
    var listed = $all('tr[data-id]:not([data-id=""])', body);
    for (var i = listed.length - 1; i >= 40; --i) body.removeChild(listed[i]);
  }

  // The newest submission the page lists (0 for none), when it is the
  // first page, else -1: the live answer brings those that came after it.
  function newestListed(table) {
    var pager = $('form.pager');
    var current = pager ? pager.getAttribute('data-current') : '';
    if (current !== '1' && current !== '0') return -1;
    var newest = 0;
    $all('tr[data-id]', table).forEach(function (row) {
      newest = Math.max(newest, Number(row.getAttribute('data-id')) || 0);
    });
    return newest;
  }

  function showJudgeState(judge) {
    var badge = $('.judge-state');
    if (!badge || !judge) return;
    badge.classList.toggle('online', judge.state === 'online');
    badge.classList.toggle('offline', judge.state !== 'online');
    // The page's own words for the state, in its language.
    $('.judge-text', badge).textContent =
      badge.getAttribute(judge.state === 'online' ? 'data-online' : 'data-offline') || judge.text;
    $('.judge-waiting', badge).textContent = String(judge.waiting);
  }

  function liveQuery(table) {
    var params = query();
    var extra = '';
    var since = newestListed(table);
    if (since >= 0) {
      extra = '&since=' + since;
      ['id', 'p', 'res', 'match'].forEach(function (name) {
        if (params[name]) extra += '&' + name + '=' + encodeURIComponent(params[name]);
      });
    }
    return extra;
  }

  function liveStatus() {
    var table = $('table.status');
    if (!table || !$('.judge-state')) return;
    var delay = 1000;
    var poll = function () {
      var pending = $all('tr[data-state=pending]', table);
      var ids = pending.map(function (row) { return row.getAttribute('data-id'); });
      if (document.hidden) { window.setTimeout(poll, delay); return; }
      getLive(ids, liveQuery(table)).then(function (live) {
        showJudgeState(live.judge);
        var changed = (live.fresh || []).length > 0;
        addFreshRows(table, live.fresh || []);
        live.rows.forEach(function (data) {
          var row = $('tr[data-id="' + data.id + '"]', table);
          if (!row) return;
          var before = $('.result', row).textContent + '|' + ($('.queue', row) || {}).textContent;
          if (before !== data.result + '|' + (data.queue || '')) changed = true;
          updateRow(row, data);
        });
        // Quick while something moves, slower while nothing does; the
        // first page keeps asking for new submissions every few seconds.
        delay = changed ? 1000 : Math.min(delay * 2, 8000);
        if (!$all('tr[data-state=pending]', table).length && newestListed(table) < 0) delay = 20000;
        window.setTimeout(poll, delay);
      }).catch(function () { window.setTimeout(poll, 20000); });
    };
    poll();
  }

  // The confirmation of a submission follows its verdict until it is final.
  function liveVerdict() {
    var line = $('.live-verdict[data-id]');
    if (!line || line.getAttribute('data-state') === 'final') return;
    var id = line.getAttribute('data-id');
    var delay = 1000;
    var poll = function () {
      if (document.hidden) { window.setTimeout(poll, delay); return; }
      getLive([id], '').then(function (live) {
        var data = live.rows.filter(function (row) { return String(row.id) === id; })[0];
        if (data) {
          updateRow(line, data);
          line.classList.remove('updated');
        }
        if (data && data.state === 'final') return;
        delay = Math.min(delay * 2, 4000);
        window.setTimeout(poll, delay);
      }).catch(function () { window.setTimeout(poll, 10000); });
    };
    window.setTimeout(poll, delay);
  }

  function ready() {
    confirmations();
    sidePanel();
    fitSideStrip();
    statusPage();
    programLinks();
    copyButtons();
    standings();
    registration();
    followAddress();
    programDrafts();
    forgetDraftsAtLogout();
    ownRowHint();
    backToProblem();
    matchCountdown();
    sideNotices();
    liveStatus();
    liveVerdict();
    filePicker();
    programLines();
    formulas();
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', ready);
  else ready();
})();
