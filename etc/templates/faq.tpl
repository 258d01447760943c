<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>常见问题 · Orvak 评测系统</title>
<link rel="icon" href="/logo.svg" type="image/svg+xml">
<link rel="stylesheet" href="/style.css">
<script src="/judge.js" defer></script>
</head>
<body class="page">
<header class="topbar">
<a class="brand" href="/" target="_top"><img src="/logo.svg" alt="" width="26" height="26"> Orvak 评测系统</a>
<nav class="mainnav" aria-label="主导航">
<a href="/problemset"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M7 3h8l4 4v14H7z"/><path d="M15 3v4h4M10 12h6M10 16h6"/></svg>题目</a>
<a href="/status"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M3 12h4l3-8 4 16 3-8h4"/></svg>状态</a>
<a href="/standing"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><path d="M5 21V11M12 21V4M19 21v-7"/></svg>排名</a>
<a href="/faq" aria-current="page"><svg width="17" height="17" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true"><circle cx="12" cy="12" r="9"/><path d="M9.6 9.2a2.5 2.5 0 1 1 3.4 2.3c-.7.3-1 .8-1 1.6M12 16.8v.2"/></svg>帮助</a>
</nav>
</header>
<main class="content">
<div class="page-head"><h1>常见问题</h1>{if IsLogin}<span class="badge">已登录：{UserName}</span>{end IsLogin}</div>

<section class="card">
<h2>评测结果</h2>
<p>每次提交在状态页显示为下列结果之一：</p>
<ul class="legend">
<li><span class="result" data-color="#909090" style="color:#909090">等待测评</span> 已收到，排队等待评测</li>
<li><span class="result" data-color="#909090" style="color:#909090">准备测评</span> / <span class="result" data-color="#909090" style="color:#909090">编译</span> / <span class="result" data-color="#909090" style="color:#909090">运行</span> 正在评测</li>
<li><span class="result" data-color="green" style="color:green">正确</span> 通过全部测试数据</li>
<li><span class="result" data-color="red" style="color:red">答案错误</span> 输出与标准答案不同</li>
<li><span class="result" data-color="red" style="color:red">格式错误</span> 答案正确，但空格或换行不符</li>
<li><span class="result" data-color="orange" style="color:orange">时间超限</span> 运行时间超过限制</li>
<li><span class="result" data-color="orange" style="color:orange">内存超限</span> 使用内存超过限制</li>
<li><span class="result" data-color="orange" style="color:orange">运行时错误</span> 程序异常退出</li>
<li><span class="result" data-color="orange" style="color:orange">编译错误</span> 源代码无法编译</li>
<li><span class="result" data-color="#909090" style="color:#909090">数据错误</span> 测试数据有误，请联系组织者</li>
<li><span class="result" data-color="cyan4" style="color:darkcyan">不符要求</span> 程序不符合题目要求</li>
</ul>
</section>

<section class="card faq">
<h2>规则与提示</h2>
<dl>
<dt>程序怎样读入和输出？</dt>
<dd>从标准输入读入，向标准输出写出，不要打开文件，也不要输出多余的提示文字。</dd>
<dt>可以用哪些语言？</dt>
<dd>题目页的“语言”列表列出本场比赛可用的语言，提交时选择与源代码一致的一项。</dd>
<dt>为什么提交被拒绝，提示“提交过于频繁”？</dt>
<dd>两次提交之间需要间隔一段时间，页面会显示需要等待的秒数，稍后再提交即可。</dd>
<dt>排名怎样计算？</dt>
<dd>ACM 赛制按通过题数从多到少排名，题数相同时用时少者在前，再相同时最后一题通过得早者在前；各项都相同的并列。用时为每道通过的题的通过时间（比赛开始后的分钟数）加上通过前每次错误提交 {PenaltyMinutes} 分钟；通过之后的提交和没有通过的题不计用时，编译错误{if CompileErrorCounts}算作{else CompileErrorCounts}不算{end CompileErrorCounts}错误提交。其他赛制按各题最高得分之和排序。只计比赛开始到结束之间的提交，管理员不参加排名。</dd>
<dt>为什么看不到成绩？</dt>
<dd>NOI（OI）赛制下，比赛进行期间不公布评测结果和排名，比赛结束后即可查看。</dd>
{if IsMatchStart}
<dt>比赛已经开始了吗？</dt>
<dd>是的，比赛正在进行。</dd>
{else IsMatchStart}
<dt>比赛什么时候开始？</dt>
<dd>由组织者开始比赛；侧栏的“比赛状态”会显示比赛是否进行及已进行的时间。</dd>
{end IsMatchStart}
{if IsAdmin}
<dt>组织者怎样开始比赛？</dt>
<dd>以管理员账号登录后，在侧栏“比赛控制”中点击“开始比赛”；结束时点击“结束比赛”。</dd>
{end IsAdmin}
</dl>
</section>
</main>
<footer class="foot">Orvak 评测系统 · 程序设计竞赛</footer>
</body>
</html>
