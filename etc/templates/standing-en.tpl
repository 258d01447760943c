<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Standings · Orvak Judge</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="page" data-user="{UserName}">
<header class="topbar">
<a class="brand" href="/" target="_top"><img src="/logo.svg" alt="" width="26" height="26"> Orvak Judge</a>
<nav class="mainnav" aria-label="Main navigation">
<a href="/problemset"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg>Problems</a>
<a href="/status"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg>Status</a>
<a href="/standing" aria-current="page"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg>Standings</a>
<a href="/faq"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>Help</a>
</nav>
</header>
<main class="content">
<div class="page-head">
<h1>Standings</h1>
{if IsMatchStart}<span class="muted">Click a name for its submissions, a problem for its statement.</span>{end IsMatchStart}
</div>
{if IsLogin}<p class="muted">Signed in as <b>{UserName}</b>{if IsAdmin}. As the administrator you see the full standings in every match mode.{end IsAdmin}<span class="own-row-hint" hidden>; your row is highlighted.</span></p>{end IsLogin}
{if IsFrozen}<p class="notice info frozen-note">{if IsAdmin}Standings frozen since {FreezeTime}: contestants see them as they were then, you see them live. Lift the freeze in the side panel.{else IsAdmin}Standings frozen at {FreezeTime}; later submissions count once the freeze is lifted.{end IsAdmin}</p>{end IsFrozen}
<div class="card flush table-wrap standings">
{sortUsers}
</div>
{if IsAcm}
<ul class="cell-legend" aria-label="Legend">
<li><span class="cell-sample cell-ok">+</span> accepted, no wrong tries</li>
<li><span class="cell-sample cell-ok">+2</span> accepted after 2 wrong tries</li>
<li><span class="cell-sample cell-bad">-3</span> 3 wrong tries, not accepted yet</li>
<li><span class="cell-sample">-</span> nothing submitted, or no wrong try and not accepted</li>
</ul>
{end IsAcm}
<p class="muted">Ranked by total score (accepted problems in the ACM mode), highest first; on a tie by time, lowest first. Every try not accepted adds 20 minutes.</p>
</main>
<footer class="foot">Orvak Judge · Programming contest</footer>
</body>
</html>
