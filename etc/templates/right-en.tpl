<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Welcome · Orvak Judge</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="page">
<header class="topbar">
<a class="brand" href="/" target="_top"><img src="/logo.svg" alt="" width="26" height="26"> Orvak Judge</a>
<nav class="mainnav" aria-label="Main navigation">
<a href="/problemset"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg>Problems</a>
<a href="/status"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg>Status</a>
<a href="/standing"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg>Standings</a>
<a href="/faq"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>Help</a>
</nav>
</header>
<main class="content">
<section class="hero">
<h1>Welcome to the programming contest</h1>
{if IsLogin}
<p>Hello, {UserName}! Open the problem list, read, program and submit; the verdicts appear in the status list.</p>
{else IsLogin}
<p>Please log in in the side panel. No account yet? <a href="/reg">Register one</a>: a user name and a password are all it takes.</p>
{end IsLogin}
</section>

<nav class="tiles" aria-label="Quick links">
<a class="tile" href="/problemset"><svg width="28" height="28" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg><b>Problems</b><span>All problems of this match</span></a>
<a class="tile" href="/status"><svg width="28" height="28" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg><b>Status</b><span>The verdict of every submission</span></a>
<a class="tile" href="/standing"><svg width="28" height="28" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg><b>Standings</b><span>Ranked by score and time</span></a>
<a class="tile" href="/faq"><svg width="28" height="28" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg><b>Help</b><span>Verdicts and rules explained</span></a>
</nav>

<section class="card">
<h2>How it works</h2>
<ol class="steps">
<li><b>Register and log in.</b> User names may use letters, digits, underscores and Chinese characters, no spaces or punctuation.</li>
<li><b>Read the problems.</b> Each gives its time limit, memory limit and sample input and output.</li>
<li><b>Submit.</b> Below the statement choose the language, paste your source code and submit; programs read standard input and write standard output.</li>
<li><b>See the verdict.</b> A new submission shows as "Waiting"; once judged the status list gives its result, score, time and memory.</li>
</ol>
{if IsMatchStart}
<p class="notice ok">The match is running. Good luck!</p>
{else IsMatchStart}
<p class="muted">Whether the match has started is shown under "Match" in the side panel.</p>
{end IsMatchStart}
</section>

{if IsAdmin}
<section class="card">
<h2>For the organisers</h2>
<p class="muted">Logged in as the administrator, the side panel shows "Match control" to start, restart or end the match; in the status list, click the language of a submission to read its program.</p>
</section>
{end IsAdmin}
</main>
<footer class="foot">Orvak Judge · Programming contest</footer>
</body>
</html>
