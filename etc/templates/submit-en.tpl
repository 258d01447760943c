<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Submit · Orvak Judge</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="page">
<header class="topbar">
<a class="brand" href="/" target="_top"><img src="/logo.svg" alt="" width="26" height="26"> Orvak Judge</a>
<nav class="mainnav" aria-label="Main navigation">
<a href="/problemset" aria-current="page"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg>Problems</a>
<a href="/status"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg>Status</a>
<a href="/standing"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg>Standings</a>
<a href="/faq"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>Help</a>
</nav>
</header>
<main class="content">
<h1>Submit a program</h1>
{if IsLogin}
<div class="notice warn" data-when="{ifnot IsBrush}" hidden data-end="{end IsBrush}">
<h2>Too many submissions</h2>
<p>Submissions must be at least {Sec} seconds apart; please submit again a little later.</p>
<p><a href="/status">See the status list</a> · <a href="/problemset">Back to the problems</a></p>
</div>
<div data-when="{if IsBrush}" hidden data-end="{end IsBrush}">
{if IsRefused}
<div class="notice bad">
<h2>Submission refused</h2>
<p>{RefuseMsg}</p>
<p>The program was not stored. <a href="/problemset">Back to the problems</a></p>
</div>
{else IsRefused}
{if IsProb}
{if IsStored}
<div class="notice ok">
<h2>Submitted</h2>
<p class="confirmation">Submission <a href="/showprog?id={SubmissionId}"><b>{SubmissionId}</b></a> · problem <a href="/problem?id={ProblemId}">{ProblemId} {ProblemTitle}</a> · {LangName}</p>
<p class="live-verdict" data-id="{SubmissionId}" data-state="{VerdictState}">The program was received; its state: <span class="result" data-color="{VerdictColor}" style="color:{VerdictColor}">{Verdict}</span> <small class="queue"></small> <a href="/showprog?id={SubmissionId}">See this submission's program</a></p>
{if NotNOI}
<p><a href="/status">See the verdict in the status list</a> · <a href="/problemset">Back to the problems</a></p>
{else NotNOI}
{if IsAdmin}
<p>NOI mode: contestants see no results during the match; as the administrator you can <a href="/status">see them in the status list</a>.</p>
{else IsAdmin}
<p>NOI mode: results are published when the match is over. <a href="/problemset">Back to the problems</a></p>
{end IsAdmin}
{end NotNOI}
</div>
{else IsStored}
<div class="notice bad">
<h2>Submission failed</h2>
<p>The judge is busy; the program was not stored. Please submit again later.</p>
</div>
{end IsStored}
{else IsProb}
<div class="notice bad">
<h2>No such problem</h2>
<p>The problem to submit to was not found; the program was not stored. Please open the problem from the <a href="/problemset">problem list</a> and submit there.</p>
</div>
{end IsProb}
{end IsRefused}
</div>
<div class="card" hid{if IsBrush}den{else IsBrush}den{end IsBrush}>
<h2>Submit from a problem</h2>
<p>Open a problem from the <a href="/problemset">problem list</a>, choose the language below the statement, paste your source code and submit.</p>
</div>
{else IsLogin}
<div class="notice info">
<h2>Please log in first</h2>
<p>Log in in the side panel to submit; without an account, <a href="/reg">register</a> first. Your program was not stored.</p>
</div>
{end IsLogin}
{if IsMatchStart}<p class="muted">The match is running.</p>{else IsMatchStart}<p class="muted">{if IsMatchOver}The match has ended.{else IsMatchOver}The match has not started.{end IsMatchOver}</p>{end IsMatchStart}
</main>
<footer class="foot">Orvak Judge · Programming contest</footer>
</body>
</html>
