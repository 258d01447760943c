<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Program · Orvak Judge</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="page">
<header class="topbar">
<a class="brand" href="/" target="_top"><img src="/logo.svg" alt="" width="26" height="26"> Orvak Judge</a>
<nav class="mainnav" aria-label="Main navigation">
<a href="/problemset"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg>Problems</a>
<a href="/status" aria-current="page"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg>Status</a>
<a href="/standing"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg>Standings</a>
<a href="/faq"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>Help</a>
</nav>
</header>
<main class="content">
{if CanView}
{if IsError}
<div class="notice bad" id="program"><h2>{ErrorMsg}</h2><p>Please check the submission number. <a href="/status">Back to the status list</a></p></div>
{else IsError}
<article id="program">
<h1>Program <small class="muted">#{SubmissionId}</small></h1>
<dl class="meta">
<div><dt>Submitted by</dt><dd>{UserName}</dd></div>
<div><dt>Problem</dt><dd>{ProgName}</dd></div>
<div><dt>Language</dt><dd>{ProgLang}</dd></div>
<div><dt>Result</dt><dd>{Result}</dd></div>
{if ShowVerdict}<div><dt>Score</dt><dd>{Score}</dd></div>{end ShowVerdict}
<div><dt>Submitted</dt><dd>{SubmitTime}</dd></div>
</dl>
{if HasRejudgeNote}<p class="notice info">{RejudgeNote}</p>{end HasRejudgeNote}
{if IsAdmin}<form class="rejudge" method="post" action="/rejudge"><input type="hidden" name="id" value="{SubmissionId}"><button class="button ghost" type="submit" data-confirm="Send this submission back to the judge?">Rejudge</button></form>{end IsAdmin}
{ifnot ShowVerdict}<p class="muted">NOI mode: results are published when the match is over.</p>{end ShowVerdict}
{if HasTests}<h2>{TestsTitle}</h2>
{if TestsSamplesOnly}<p class="muted">{TestsSamplesOnlyNote}</p>{end TestsSamplesOnly}
<div class="table-wrap"><table class="grid tests" id="test-results">
<thead><tr><th>#</th><th>{TestsName}</th><th>{TestsVerdict}</th><th>{TestsTime}</th><th>{TestsMemory}</th>{if ShowTestMessages}<th>{TestsMessage}</th>{end ShowTestMessages}</tr></thead>
<tbody>
{loop test}<tr><td>{test.number}</td><td>{test.name} <small class="muted">{test.sample}</small></td><td>{test.verdict}</td><td>{test.time}</td><td>{test.memory}</td>{if ShowTestMessages}<td><pre class="test-message">{test.message}</pre></td>{end ShowTestMessages}</tr>
{end test}</tbody></table></div>{end HasTests}
{if HasMessage}<h2>Compiler message</h2>
<pre class="code message"><code>{Message}</code></pre>{end HasMessage}
<h2 class="code-head">Source code</h2>
<pre class="code"><code>{ProgContent}</code></pre>
</article>
{end IsError}
{else CanView}
<div class="notice warn" id="program"><h2>{if IsLogin}Not available{else IsLogin}Please log in first{end IsLogin}</h2><p>{if IsLogin}You can read your own programs only; the administrator reads every submission.{else IsLogin}Log in to read the programs you submitted.{end IsLogin}</p></div>
{end CanView}
</main>
<footer class="foot">Orvak Judge · Programming contest</footer>
</body>
</html>
