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
{if IsAdmin}
{if IsError}
<div class="notice bad" id="program"><h2>{ErrorMsg}</h2><p>Please check the submission number. <a href="/status">Back to the status list</a></p></div>
{else IsError}
<article id="program">
<h1>Program</h1>
<dl class="meta">
<div><dt>Submitted by</dt><dd>{UserName}</dd></div>
<div><dt>Problem</dt><dd>{ProgName}</dd></div>
<div><dt>Language</dt><dd>{ProgLang}</dd></div>
<div><dt>Result</dt><dd>{Result}</dd></div>
<div><dt>Score</dt><dd>{Score}</dd></div>
</dl>
<pre class="code"><code>{ProgContent}</code></pre>
</article>
{end IsError}
{else IsAdmin}
<div class="notice warn" id="program"><h2>Not allowed</h2><p>Only the administrator can read submitted programs.</p></div>
{end IsAdmin}
</main>
<footer class="foot">Orvak Judge · Programming contest</footer>
</body>
</html>
