<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>排名 · Orvak 评测系统</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="page" data-user="{UserName}">
<header class="topbar">
<a class="brand" href="/" target="_top"><img src="/logo.svg" alt="" width="26" height="26"> Orvak 评测系统</a>
<nav class="mainnav" aria-label="主导航">
<a href="/problemset"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg>题目</a>
<a href="/status"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg>状态</a>
<a href="/standing" aria-current="page"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg>排名</a>
<a href="/faq"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>帮助</a>
</nav>
</header>
<main class="content">
<div class="page-head">
<h1>排名</h1>
{if IsMatchStart}<span class="muted">点击用户名查看其提交，点击题目查看题面。</span>{end IsMatchStart}
</div>
{if IsLogin}<p class="muted">当前用户：<b>{UserName}</b>{if IsAdmin}。你是管理员，任何赛制下都能看到完整排名。{end IsAdmin}<span class="own-row-hint" hidden>，你所在的行已高亮。</span></p>{end IsLogin}
{if IsFrozen}<p class="notice info frozen-note">{if IsAdmin}已封榜（{FreezeTime} 起）：选手看到的是封榜时的排名，你看到的是实时排名。可在侧栏解除封榜。{else IsAdmin}已封榜：排名停在 {FreezeTime}，之后的提交在解除封榜后计入。{end IsAdmin}</p>{end IsFrozen}
{if HasMatch}<p class="muted match-info">第 {MatchId} 场比赛：{MatchStart} 开始{if MatchEnded}，{MatchEnd} 结束{end MatchEnded}。{if CanDownload} <a class="download" href="/results?match={MatchId}" download>下载排名（CSV）</a>{end CanDownload}</p>{end HasMatch}
{if HasProblems}<ol class="problem-legend" aria-label="题目">{loop problem}<li><a href="/problem?id={problem.id}"><b>{problem.letter}</b> {problem.title}</a></li>{end problem}</ol>{end HasProblems}
<div class="card flush table-wrap standings">
{sortUsers}
</div>
{if IsAcm}
<ul class="cell-legend" aria-label="表格说明">
<li><span class="cell-sample cell-ok">+</span> 通过，没有错误提交</li>
<li><span class="cell-sample cell-ok">+2</span> 错误提交 2 次后通过</li>
<li><span class="cell-sample cell-bad">-3</span> 错误提交 3 次，尚未通过</li>
<li><span class="cell-sample">-</span> 没有提交，或没有错误提交也未通过</li>
{if IsFrozen}<li><span class="cell-sample">?2</span> 封榜后提交了 2 次，解除封榜后揭晓</li>{end IsFrozen}
</ul>
<p class="muted">按通过题数从多到少排名，相同时按用时从少到多，再相同时最后一题通过得早者在前；各项都相同的并列。用时为每道通过的题的通过时间（比赛开始后的分钟数）加上通过前每次错误提交 {PenaltyMinutes} 分钟；通过之后的提交和没有通过的题不计用时，编译错误{if CompileErrorCounts}算作{else CompileErrorCounts}不算{end CompileErrorCounts}错误提交。只计比赛开始到结束之间的提交。</p>
{else IsAcm}
<p class="muted">排名按各题最高得分之和从高到低，相同时按用时从少到多；各项都相同的并列。只计比赛开始到结束之间的提交。</p>
{end IsAcm}
{if HasMatchList}<nav class="match-list" aria-label="历次比赛"><h2>历次比赛</h2>{loop match}<a class="{match.shown}" href="/standing?match={match.id}">第 {match.id} 场 · {match.start} · {match.state}</a>{end match}</nav>{end HasMatchList}
</main>
<footer class="foot">Orvak 评测系统 · 程序设计竞赛</footer>
</body>
</html>
