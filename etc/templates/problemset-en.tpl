<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Problems · Orvak Judge</title>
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
<div class="page-head">
<h1>Problems</h1>
{if IsMatchStart}<span class="badge running">Match running</span>{else IsMatchStart}<span class="badge">No match running</span>{end IsMatchStart}
</div>
{ifnot IsLogin}<p class="notice info">Anyone can read the problems; log in in the side panel to submit.</p>{end IsLogin}
{if IsProbList}
<div class="card flush table-wrap">
<table class="grid stack problems">
<thead><tr><th class="num">#</th><th>No.</th><th>Problem</th><th class="num">Accepted</th><th class="num">Submitted</th><th class="num">Rate %</th></tr></thead>
<tbody>
{loop probinfo}
<tr>
<td class="num" data-label="#">{probinfo.Bh}</td>
<td class="nowrap" data-label="No."><a href="/problem?id={probinfo.Id}">{probinfo.Id}</a></td>
<td class="lead" data-label="Problem"><a href="/problem?id={probinfo.Id}">{probinfo.ProbName}</a></td>
<td class="num" data-label="Accepted">{probinfo.AcTotal}</td>
<td class="num" data-label="Submitted">{probinfo.SubTotal}</td>
<td class="num" data-label="Rate %"><span class="rate">{probinfo.CorrectPercent}<span class="bar"><i style="width:{probinfo.CorrectPercent}%"></i></span></span></td>
</tr>
{end probinfo}
</tbody>
</table>
</div>
{else IsProbList}
{if IsHidden}
<div class="card">
<h2>The match has not started</h2>
<p class="muted">The problems of this match are published when it starts; watch "Match" in the side panel.</p>
</div>
{else IsHidden}
<div class="card">
<h2>No problems yet</h2>
<p class="muted">The organisers have not set the problems of this match yet; please come back later. <small>({ErrorMsg})</small></p>
</div>
{end IsHidden}
{end IsProbList}
</main>
<footer class="foot">Orvak Judge · Programming contest</footer>
</body>
</html>
