<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>提交状态 · Orvak 评测系统</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="page" data-user="{UserName}">
<header class="topbar">
<a class="brand" href="/" target="_top"><img src="/logo.svg" alt="" width="26" height="26"> Orvak 评测系统</a>
<nav class="mainnav" aria-label="主导航">
<a href="/problemset"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg>题目</a>
<a href="/status" aria-current="page"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg>状态</a>
<a href="/standing"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg>排名</a>
<a href="/faq"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>帮助</a>
</nav>
</header>
<main class="content">
<div class="page-head">
<h1>提交状态</h1>
<p class="judge-state {JudgeState}" role="status" data-online="评测机在线" data-offline="评测机离线"><span class="dot"></span><span class="judge-text">{JudgeText}</span> · 排队 <span class="judge-waiting">{Waiting}</span></p>
{if IsLogin}<a class="button ghost" href="/status?id={UserName}">只看我的提交</a>{end IsLogin}
</div>
{if HasMatchFilter}<p class="muted match-info">只列出第 {MatchFilter} 场比赛期间对其题目的提交，比赛时间从这场比赛开始算起。<a href="/status">查看全部提交</a></p>{end HasMatchFilter}
<form class="card filters" method="get" action="/status">
{if HasMatchFilter}<input type="hidden" name="match" value="{MatchFilter}">{end HasMatchFilter}
<label>用户 <input type="text" name="id" placeholder="用户名"></label>
<label>题号 <input type="text" name="p" inputmode="numeric" placeholder="如 1001"></label>
<label class="check"><input type="checkbox" name="res" value="4"> 只看通过</label>
<button type="submit">筛选</button>
<a href="/status">清除</a>
</form>
<div class="card flush table-wrap">
<table class="grid stack status">
<thead><tr><th>编号</th><th>用户</th><th>题目</th><th>结果</th><th class="num">得分</th><th class="num">用时</th><th class="num">内存</th><th>语言</th><th class="num">比赛时间(分)</th><th>提交时间</th></tr></thead>
<tbody>
{loop status}
<tr class="{status.row}" data-id="{status.id}" data-state="{status.state}">
<td class="nowrap" data-label="编号">{status.id}</td>
<td data-label="用户"><a href="/status?id={status.user}">{status.user}</a></td>
<td class="lead" data-label="题目"><a href="/problem?id={status.pid}" hid{status.id}den>{status.pid}</a> {status.probName}</td>
<td data-label="结果"><span class="result" data-color="{status.color}" style="color:{status.color}" hid{status.id}den>{status.result}</span> <small class="queue">{status.queue}</small></td>
<td class="num score" data-label="得分">{status.score}</td>
<td class="num" data-label="用时"><span data-cell="etime" hid{status.id}den>{status.etime}</span></td>
<td class="num" data-label="内存"><span data-cell="mem" hid{status.id}den>{status.mem}</span></td>
<td class="nowrap" data-label="语言">{status.lang}</td>
<td class="num minute" data-label="比赛时间(分)">{status.time}</td>
<td class="nowrap" data-label="提交时间"><span hid{status.id}den>{status.m}</span></td>
</tr>
{end status}
</tbody>
</table>
<template id="status-row">
<tr class="" data-id="" data-state="">
<td class="nowrap" data-cell="id" data-label="编号"></td>
<td data-label="用户"><a data-cell="user"></a></td>
<td class="lead" data-label="题目"><a data-cell="pid"></a> <span data-cell="probName"></span></td>
<td data-label="结果"><span class="result"></span> <small class="queue"></small></td>
<td class="num score" data-label="得分"></td>
<td class="num" data-label="用时"><span data-cell="etime"></span></td>
<td class="num" data-label="内存"><span data-cell="mem"></span></td>
<td class="nowrap" data-cell="lang" data-label="语言"></td>
<td class="num minute" data-cell="time" data-label="比赛时间(分)"></td>
<td class="nowrap" data-label="提交时间"><span data-cell="m"></span></td>
</tr>
</template>
</div>
<form class="pager" method="get" action="/status" data-current="{curpage}" data-total="{totpage}">
{if HasMatchFilter}<input type="hidden" name="match" value="{MatchFilter}">{end HasMatchFilter}
<label>第 <input type="text" name="page" value="{curpage}" inputmode="numeric" aria-label="页码"> 页，共 {totpage} 页</label>
<button type="submit" class="ghost">跳转</button>
</form>
</main>
<footer class="foot">Orvak 评测系统 · 程序设计竞赛</footer>
</body>
</html>
