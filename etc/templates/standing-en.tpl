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
{if HasMatch}<p class="muted match-info">Match {MatchId}: started {MatchStart}{if MatchEnded}, ended {MatchEnd}{end MatchEnded}.{if CanDownload} <a class="download" href="/results?match={MatchId}" download>Download the standings (CSV)</a>{end CanDownload}</p>{end HasMatch}
{if HasProblems}<ol class="problem-legend" aria-label="Problems">{loop problem}<li><a href="/problem?id={problem.id}"><b>{problem.letter}</b> {problem.title}</a></li>{end problem}</ol>{end HasProblems}
<div class="card flush table-wrap standings">
{sortUsers}
</div>
{if IsAcm}
<ul class="cell-legend" aria-label="Legend">
<li><span class="cell-sample cell-ok">+</span> accepted, no wrong tries</li>
<li><span class="cell-sample cell-ok">+2</span> accepted after 2 wrong tries</li>
<li><span class="cell-sample cell-bad">-3</span> 3 wrong tries, not accepted yet</li>
<li><span class="cell-sample">-</span> nothing submitted, or no wrong try and not accepted</li>
{if IsFrozen}<li><span class="cell-sample">?2</span> 2 tries after the freeze, shown once it is lifted</li>{end IsFrozen}
</ul>
<p class="muted">Ranked by problems solved, most first; on a tie by time, least first; then by the earlier last solve; entries equal in all three share a rank. The time is, over the solved problems, the minute of the solve (from the start of the match) plus {PenaltyMinutes} minutes per wrong try before it; tries after the solve and problems not solved add nothing, and a compile error {if CompileErrorCounts}counts{else CompileErrorCounts}does not count{end CompileErrorCounts} as a wrong try. Only submissions from the start to the end of the match count.</p>
{else IsAcm}
<p class="muted">Ranked by the sum of the best scores, highest first; on a tie by time, least first; equal entries share a rank. Only submissions from the start to the end of the match count.</p>
{end IsAcm}
{if HasMatchList}<nav class="match-list" aria-label="Matches"><h2>Matches</h2>{loop match}<a class="{match.shown}" href="/standing?match={match.id}">Match {match.id} · {match.start} · {match.state}</a>{end match}</nav>{end HasMatchList}
</main>
<footer class="foot">Orvak Judge · Programming contest</footer>
</body>
</html>
