<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Status · Orvak Judge</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="page" data-user="{UserName}">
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
<div class="page-head">
<h1>Status</h1>
<p class="judge-state {JudgeState}" role="status" data-online="Judge online" data-offline="Judge offline"><span class="dot"></span><span class="judge-text">{if JudgeOnline}Judge online{else JudgeOnline}Judge offline{end JudgeOnline}</span> · waiting <span class="judge-waiting">{Waiting}</span></p>
{if IsLogin}<a class="button ghost" href="/status?id={UserName}">Only my submissions</a>{end IsLogin}
</div>
{if HasMatchFilter}<p class="muted match-info">Only the submissions to the problems of match {MatchFilter} made while it ran; match minutes count from its start. <a href="/status">See every submission</a></p>{end HasMatchFilter}
<form class="card filters" method="get" action="/status">
{if HasMatchFilter}<input type="hidden" name="match" value="{MatchFilter}">{end HasMatchFilter}
<label>User <input type="text" name="id" placeholder="User name"></label>
<label>Problem <input type="text" name="p" inputmode="numeric" placeholder="e.g. 1001"></label>
<label class="check"><input type="checkbox" name="res" value="4"> Accepted only</label>
<button type="submit">Filter</button>
<a href="/status">Clear</a>
</form>
<div class="card flush table-wrap">
<table class="grid stack status">
<thead><tr><th>No.</th><th>User</th><th>Problem</th><th>Result</th><th class="num">Score</th><th class="num">Time</th><th class="num">Memory</th><th>Language</th><th class="num">Match minute</th><th>Submitted</th></tr></thead>
<tbody>
{loop status}
<tr class="{status.row}" data-id="{status.id}" data-state="{status.state}">
<td class="nowrap" data-label="No.">{status.id}</td>
<td data-label="User"><a href="/status?id={status.user}">{status.user}</a></td>
<td class="lead" data-label="Problem"><a href="/problem?id={status.pid}" hid{status.id}den>{status.pid}</a> {status.probName}</td>
<td data-label="Result"><span class="result" data-color="{status.color}" style="color:{status.color}" hid{status.id}den>{status.result}</span> <small class="queue">{status.queue}</small></td>
<td class="num score" data-label="Score">{status.score}</td>
<td class="num" data-label="Time"><span data-cell="etime" hid{status.id}den>{status.etime}</span></td>
<td class="num" data-label="Memory"><span data-cell="mem" hid{status.id}den>{status.mem}</span></td>
<td class="nowrap" data-label="Language">{status.lang}</td>
<td class="num minute" data-label="Match minute">{status.time}</td>
<td class="nowrap" data-label="Submitted"><span hid{status.id}den>{status.m}</span></td>
</tr>
{end status}
</tbody>
</table>
<template id="status-row">
<tr class="" data-id="" data-state="">
<td class="nowrap" data-cell="id" data-label="No."></td>
<td data-label="User"><a data-cell="user"></a></td>
<td class="lead" data-label="Problem"><a data-cell="pid"></a> <span data-cell="probName"></span></td>
<td data-label="Result"><span class="result"></span> <small class="queue"></small></td>
<td class="num score" data-label="Score"></td>
<td class="num" data-label="Time"><span data-cell="etime"></span></td>
<td class="num" data-label="Memory"><span data-cell="mem"></span></td>
<td class="nowrap" data-cell="lang" data-label="Language"></td>
<td class="num minute" data-cell="time" data-label="Match minute"></td>
<td class="nowrap" data-label="Submitted"><span data-cell="m"></span></td>
</tr>
</template>
</div>
<form class="pager" method="get" action="/status" data-current="{curpage}" data-total="{totpage}">
{if HasMatchFilter}<input type="hidden" name="match" value="{MatchFilter}">{end HasMatchFilter}
<label>Page <input type="text" name="page" value="{curpage}" inputmode="numeric" aria-label="Page number"> of {totpage}</label>
<button type="submit" class="ghost">Go</button>
</form>
</main>
<footer class="foot">Orvak Judge · Programming contest</footer>
</body>
</html>
