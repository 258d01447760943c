<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>题目列表 · Orvak 评测系统</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="page">
<header class="topbar">
<a class="brand" href="/" target="_top"><img src="/logo.svg" alt="" width="26" height="26"> Orvak 评测系统</a>
<nav class="mainnav" aria-label="主导航">
<a href="/problemset" aria-current="page"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg>题目</a>
<a href="/status"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg>状态</a>
<a href="/standing"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg>排名</a>
<a href="/faq"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>帮助</a>
</nav>
</header>
<main class="content">
<div class="page-head">
<h1>题目列表</h1>
{if IsMatchStart}<span class="badge running">比赛进行中</span>{else IsMatchStart}<span class="badge">比赛未开始</span>{end IsMatchStart}
</div>
{ifnot IsLogin}<p class="notice info">浏览题目无需登录；提交程序前请先在侧栏登录。</p>{end IsLogin}
{if IsProbList}
<div class="card flush table-wrap">
<table class="grid stack problems">
<thead><tr><th class="num">#</th><th>题号</th><th>题目</th><th class="num">通过</th><th class="num">提交</th><th class="num">通过率 %</th></tr></thead>
<tbody>
{loop probinfo}
<tr>
<td class="num" data-label="#">{probinfo.Bh}</td>
<td class="nowrap" data-label="题号"><a href="/problem?id={probinfo.Id}">{probinfo.Id}</a></td>
<td class="lead" data-label="题目"><a href="/problem?id={probinfo.Id}">{probinfo.ProbName}</a></td>
<td class="num" data-label="通过">{probinfo.AcTotal}</td>
<td class="num" data-label="提交">{probinfo.SubTotal}</td>
<td class="num" data-label="通过率 %"><span class="rate">{probinfo.CorrectPercent}<span class="bar"><i style="width:{probinfo.CorrectPercent}%"></i></span></span></td>
</tr>
{end probinfo}
</tbody>
</table>
</div>
{else IsProbList}
{if IsHidden}
<div class="card">
<h2>比赛尚未开始</h2>
<p class="muted">本场比赛的题目在比赛开始后公布，请留意侧栏的“比赛状态”。</p>
</div>
{else IsHidden}
<div class="card">
<h2>暂时没有题目</h2>
<p class="muted">组织者还没有为本场比赛安排题目，请稍后再来。<small>（{ErrorMsg}）</small></p>
</div>
{end IsHidden}
{end IsProbList}
</main>
<footer class="foot">Orvak 评测系统 · 程序设计竞赛</footer>
</body>
</html>
