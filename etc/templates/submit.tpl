<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>提交程序 · Orvak 评测系统</title>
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
<h1>提交程序</h1>
{if IsLogin}
<div class="notice warn" data-when="{ifnot IsBrush}" hidden data-end="{end IsBrush}">
<h2>提交过于频繁</h2>
<p>两次提交之间至少要间隔 {Sec} 秒，请稍后再提交。</p>
<p><a href="/status">查看提交状态</a> · <a href="/problemset">返回题目列表</a></p>
</div>
<div data-when="{if IsBrush}" hidden data-end="{end IsBrush}">
{if IsRefused}
<div class="notice bad">
<h2>提交被拒绝</h2>
<p>{RefuseMsg}</p>
<p>程序没有被保存。<a href="/problemset">返回题目列表</a></p>
</div>
{else IsRefused}
{if IsProb}
{if IsStored}
<div class="notice ok">
<h2>提交成功</h2>
<p class="confirmation">第 <a href="/showprog?id={SubmissionId}"><b>{SubmissionId}</b></a> 号提交 · 题目 <a href="/problem?id={ProblemId}">{ProblemId} {ProblemTitle}</a> · {LangName}</p>
<p class="live-verdict" data-id="{SubmissionId}" data-state="{VerdictState}">程序已收到，当前状态：<span class="result" data-color="{VerdictColor}" style="color:{VerdictColor}">{Verdict}</span> <small class="queue"></small> <a href="/showprog?id={SubmissionId}">查看这次提交的程序</a></p>
{if NotNOI}
<p><a href="/status">到状态页查看评测结果</a> · <a href="/problemset">返回题目列表</a></p>
{else NotNOI}
{if IsAdmin}
<p>NOI 赛制：比赛期间选手看不到成绩，你是管理员，可以 <a href="/status">在状态页查看</a>。</p>
{else IsAdmin}
<p>NOI 赛制：比赛期间不公布评测结果，比赛结束后即可查看。<a href="/problemset">返回题目列表</a></p>
{end IsAdmin}
{end NotNOI}
</div>
{else IsStored}
<div class="notice bad">
<h2>提交失败</h2>
<p>评测系统暂时繁忙，程序没有被保存。请稍后重新提交。</p>
</div>
{end IsStored}
{else IsProb}
<div class="notice bad">
<h2>题目不存在</h2>
<p>没有找到要提交的题目，程序未被保存。请从 <a href="/problemset">题目列表</a> 打开题目后再提交。</p>
</div>
{end IsProb}
{end IsRefused}
</div>
<div class="card" hid{if IsBrush}den{else IsBrush}den{end IsBrush}>
<h2>从题目页提交</h2>
<p>请在 <a href="/problemset">题目列表</a> 中打开题目，在题目下方选择语言、粘贴源代码后提交。</p>
</div>
{else IsLogin}
<div class="notice info">
<h2>请先登录</h2>
<p>提交程序需要先在侧栏登录；还没有账号可以 <a href="/reg">注册</a>。你的程序没有被保存。</p>
</div>
{end IsLogin}
{if IsMatchStart}<p class="muted">比赛正在进行。</p>{else IsMatchStart}<p class="muted">{if IsMatchOver}比赛已结束。{else IsMatchOver}比赛尚未开始。{end IsMatchOver}</p>{end IsMatchStart}
</main>
<footer class="foot">Orvak 评测系统 · 程序设计竞赛</footer>
</body>
</html>
