<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{if IsHidden}Problem {ProbID}{else IsHidden}{if IsMissing}No such problem{else IsMissing}{ProbID} {ProbName}{end IsMissing}{end IsHidden} · Orvak Judge</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<link rel="stylesheet" href="/katex/katex.min.css">
<script src="/katex/katex.min.js" defer></script>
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
{if IsHidden}
<p class="crumbs"><a href="/problemset">Problems</a> › Problem {ProbID}</p>
<div class="card">
<h2>The match has not started</h2>
<p class="muted">The problems are published when the match starts; watch "Match" in the side panel.</p>
</div>
{else IsHidden}
<p class="crumbs"><a href="/problemset">Problems</a> › Problem {ProbID}</p>
{if IsMissing}
<div class="notice bad" id="missing">
<h1>No such problem</h1>
<p>There is no problem {ProbID}. Please open a problem from the <a href="/problemset">problem list</a>.</p>
</div>
{else IsMissing}
<h1 class="problem-title"><span class="pid">{ProbID}</span> <span>{ProbName}</span></h1>
<ul class="limits">
<li>Time limit: <b>{TimLimit}</b> ms</li>
<li>Memory limit: <b>{MemLimit}</b> MB</li>
<li><a href="/status?p={ProbID}">Submissions of this problem</a></li>
</ul>

<article class="card statement">
{if HasPdf}<section class="pdf-statement" id="pdf-statement"><h2>{PdfTitle}</h2>
<object class="pdf-view" data="{PdfUrl}" type="application/pdf"><p class="muted">{PdfNotShown}</p></object>
<p><a href="{PdfUrl}" target="_blank" rel="noopener">{PdfOpen}</a></p></section>{end HasPdf}
{if HasText}<h2>Description</h2>
<div class="desc">{Desc}</div>
<h2>Input</h2>
<p>{Input}</p>
<h2>Output</h2>
<p>{Output}</p>{end HasText}
{if HasSamples}<div class="samples">
{loop sample}<div class="sample"><h2>Sample input {sample.number}</h2>
<pre>{sample.input}</pre></div>
<div class="sample"><h2>Sample output {sample.number}</h2>
<pre>{sample.output}</pre></div>
{end sample}</div>{end HasSamples}
{if HasText}<h2>Notes</h2>
<p>{Tip}</p>{end HasText}
</article>

<form class="card submit-card" method="post" action="/submit" enctype="multipart/form-data">
<h2>Submit a program</h2>
<input type="hidden" name="probid" value="{ProbID}">
<label class="field">Language
<select name="lang">
{loop language}<option value="{language.id}">{language.name}</option>
{end language}</select>
</label>
<label class="field">Source code
<textarea name="program" rows="16" cols="80" required spellcheck="false" autocapitalize="off" autocomplete="off" placeholder="Paste your source code here"></textarea>
</label>
<label class="field file-pick" hidden>or choose a source file <input type="file" class="program-file"></label>
<div class="actions">
<button type="submit">Submit</button>
{ifnot IsLogin}<span class="muted">Log in in the side panel before submitting.</span>{end IsLogin}
{ifnot IsMatchStart}<span class="muted">{if IsMatchOver}The match has ended.{else IsMatchOver}The match has not started.{end IsMatchOver}</span>{end IsMatchStart}
</div>
</form>
{end IsMissing}
{end IsHidden}
</main>
<footer class="foot">Orvak Judge · Programming contest</footer>
</body>
</html>
